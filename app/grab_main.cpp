// servoprog-grab OUT.png [--settle=MS] [--scene=SCENE] [servoprog options]:
// starts the window as servoprog would, lets it run for a moment and saves
// what it shows. The moment counts from when the window has found and read
// the virtual servo, where one is named, so that a busy machine saves the same
// pixels as an idle one. scripts/screenshot runs it under a virtual display;
// the window_frames tests compare its scenes with reference frames. The scenes:
//   window       the window at rest (the default)
//   update       the window halfway through a firmware update of the virtual
//                servo, from a demonstration package made for it
//   save-dialog  the Save dialog as the window opens it
#include "Unit1.h"
#include "application.h"
#include "settings.h"
#include "startup.h"
#include "theme.h"

#include "cipher/Xaes.h"
#include "cipher/package_key.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

namespace {

// A listing the virtual servo's bootloader takes (its default id 1A2B): the
// header, one erase line and enough 16-byte records for a visible progress.
std::string demoListing() {
    std::string listing = "@1A2B\r\n$0000\r\n";
    for (unsigned address = 0x100; address < 0x100 + 16 * 120; address += 16) {
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        char line[48];
        int at = std::snprintf(line, sizeof line, ":10%04X00", address);
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned byte = (address + i * 7) & 0xFF;
            sum += byte;
            at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%02X", byte);
        }
        std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        listing += line;
    }
    return listing;
}

// The demonstration package under the key the window will use; empty on failure.
QString makeDemoPackage(const QTemporaryDir& dir) {
    std::vector<std::uint8_t> key;
    try {
        key = cipher::parsePackageKey(settings::packageKeyHex().toStdString());
    } catch (const cipher::PackageKeyError&) {
        return {};
    }
    const std::string listing = dir.filePath("listing.txt").toStdString();
    const QString package = dir.filePath("demo.sfw");
    std::ofstream(listing, std::ios::binary) << demoListing();
    cipher::TXAes xaes;
    xaes.SetKeyLen(static_cast<int>(key.size()));
    if (!xaes.AESEncFile(listing, package.toStdString(), key.data())) return {};
    return package;
}

// Runs `then` once the window is ready to be seen: at once, or with a servo
// named, once the log says the servo was found and read. A servo that never
// comes (a state file whose servo is unplugged) is waited for kServoWaitMs.
void whenReady(TForm1& form, bool servoNamed, const std::function<void()>& then) {
    constexpr int kServoWaitMs = 10000;
    auto started = std::make_shared<bool>(false);
    const auto start = [started, then] {
        if (std::exchange(*started, true)) return;
        then();
    };
    if (!servoNamed) {
        start();
        return;
    }
    auto* log = form.findChild<QPlainTextEdit*>("cxm1");
    QObject::connect(log, &QPlainTextEdit::textChanged, &form, [log, start] {
        if (log->toPlainText().split('\n').contains("Servo plug-in!")) start();
    });
    QTimer::singleShot(kServoWaitMs, &form, start);
}

bool save(QWidget& widget, const QString& out) {
    if (widget.grab().save(out)) return true;
    std::fprintf(stderr, "servoprog-grab: cannot write %s\n", qPrintable(out));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ServoApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const char* usage = "usage: servoprog-grab OUT.png [--settle=MS] [--scene=window|update|save-dialog] "
                        "[--emulate[=FILE]]\n";
    if (args.isEmpty() || args.first().startsWith("-")) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QString out = args.takeFirst();
    int settleMs = 1500;
    QString scene = "window";
    while (!args.isEmpty() && (args.first().startsWith("--settle=") || args.first().startsWith("--scene="))) {
        const QString arg = args.takeFirst();
        if (arg.startsWith("--settle=")) {
            settleMs = arg.mid(9).toInt();
        } else {
            scene = arg.mid(8);
        }
    }
    if (scene != "window" && scene != "update" && scene != "save-dialog") {
        std::fprintf(stderr, "servoprog-grab: unknown scene %s\n%s", qPrintable(scene), usage);
        return 2;
    }
    // The update needs a servo: the virtual one unless another is named.
    if (scene == "update" && !args.join(' ').contains("--emulate")) args.append("--emulate");
    QString error;
    const auto options = parseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "servoprog-grab: %s\n", qPrintable(error));
        return 2;
    }

    theme::installFontSubstitutes();
    servoprog::Devices devices(deviceChoice(*options));
    TForm1 form(devices.controller(), devices.clock());
    form.show();
    int status = 1;
    QTemporaryDir dir;

    if (scene == "update") {
        const QString package = makeDemoPackage(dir);
        form.setFileChooser([package](TForm1::FileDialog) -> std::optional<QString> { return package; });
        auto* bar = form.findChild<QProgressBar*>("pbUpdate");
        QObject::connect(bar, &QProgressBar::valueChanged, &form, [&](int percent) {
            if (percent >= 45 && status != 0 && save(form, out)) status = 0;
        });
    }
    const auto grab = [&] {
        if (scene == "update") {
            form.findChild<QAbstractButton*>("vgbtnUPF")->click();
            if (status != 0) std::fprintf(stderr, "servoprog-grab: the update did not get halfway\n");
        } else if (scene == "save-dialog") {
            QTimer::singleShot(500, &form, [&] {
                if (auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    if (save(*box, out)) status = 0;
                    box->reject();
                }
            });
            form.findChild<QAbstractButton*>("vgbtnSave")->click();
        } else if (save(form, out)) {
            status = 0;
        }
        app.quit();
    };
    whenReady(form, options->emulate.has_value(), [&] { QTimer::singleShot(settleMs, &form, grab); });
    app.exec();
    return status;
}
