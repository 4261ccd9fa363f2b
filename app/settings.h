// The window's settings, all read from one place (QSettings under the
// organisation and application name "servoprog").
//
//   links/home, links/community, links/videos   web addresses of the link areas
//   update/packageKey                            firmware package key, hexadecimal
//   folders/config, folders/package              where the last .svo file and the
//                                                last firmware package were chosen
//
// A missing link falls back to the project's own pages, a missing key to the
// key the packages are made with, a missing folder to the home folder.
#pragma once

#include <QString>
#include <QUrl>

namespace settings {

enum class Link { Home, Community, Videos };

// The address for `link`; an empty QUrl when the stored one is not an
// http or https address, because only web pages may be opened from here.
QUrl linkAddress(Link link);

// The package key as stored: 32, 48 or 64 hexadecimal digits when valid.
QString packageKeyHex();

enum class Folder { Config, Package };

// Where the last file of this kind was chosen; the home folder before the
// first choice and when that folder is gone.
QString lastFolder(Folder folder);
void setLastFolder(Folder folder, const QString& path);

}  // namespace settings
