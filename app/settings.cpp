/*
 * Reads the window's stored settings through QSettings, each with a fallback when absent. Link
 * addresses must parse strictly and use http or https. The package key comes as hexadecimal text.
 * Remembered folders must still be directories. A folder is written only when it changed.
 */
#include "settings.h"

#include "cipher/package_key.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace settings {

namespace {
struct LinkSetting {
    const char* key;
    const char* fallback;
};

LinkSetting linkSetting(Link link) {
    switch (link) {
        case Link::Home: return {"links/home", "https://servoprog.example.org/"};
        case Link::Community: return {"links/community", "https://servoprog.example.org/community"};
        case Link::Videos: return {"links/videos", "https://servoprog.example.org/videos"};
    }
    return {"", ""};
}
}  // namespace

QUrl linkAddress(Link link) {
    const LinkSetting s = linkSetting(link);
    const QUrl url(QSettings().value(s.key, s.fallback).toString(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) return {};
    return url;
}

QString packageKeyHex() {
    const auto& key = cipher::kFirmwarePackageKey;
    // The built-in key's bytes are turned into hex text, so a stored key and the fallback reach
    // callers in the same form.
    const QByteArray fallback(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(key.size()));
    return QSettings().value("update/packageKey", QString::fromLatin1(fallback.toHex())).toString();
}

namespace {
const char* folderKey(Folder folder) {
    return folder == Folder::Package ? "folders/package" : "folders/config";
}
}  // namespace

QString lastFolder(Folder folder) {
    const QString stored = QSettings().value(folderKey(folder)).toString();
    // A remembered folder that was deleted or is now a file falls back to the home folder, as does
    // an empty value.
    if (!stored.isEmpty() && QFileInfo(stored).isDir()) return stored;
    return QDir::homePath();
}

void setLastFolder(Folder folder, const QString& path) {
    QSettings settings;
    // A choice in the folder kept already leaves the settings file alone:
    // writing it means syncing it to disk, each time.
    if (settings.value(folderKey(folder)).toString() == path) return;
    settings.setValue(folderKey(folder), path);
}

}  // namespace settings
