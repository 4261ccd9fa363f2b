// The window's artwork: the picture the artwork thread draws ahead for the
// first frame must put on the window the pixels that drawing on the window
// thread puts there; so must every later paint, artwork drawn on paint over
// the window's own background, and a picture resized or moved before or
// after its first paint, which must not show what was drawn ahead for the
// old place.
#include "picture.h"
#include "theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include <optional>

// The artwork lives in the window library; a static library's resources are
// registered by hand, outside any namespace.
static void registerArtwork() {
    Q_INIT_RESOURCE(art);
}

namespace {

// The SVG drawn straight onto `background` at `place`, as a paint on the
// window thread draws it into the window's 32-bit RGB pixels.
QImage drawnDirectly(const QString& resource, Picture::Fit fit, const QRect& place, const QColor& background,
                     QSize window) {
    QImage image(window, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.translate(place.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), place.size()));
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(resource);
    renderer.render(&painter, fit == Picture::Fit::Stretch ? QRectF(QPointF(0, 0), place.size())
                                                          : QRectF(QPointF(0, 0), renderer.defaultSize()));
    return image;
}

// What the window shows of `host`: its pixels are 32-bit RGB, as on an X
// display of depth 24.
QImage shown(QWidget& host) {
    QImage image(host.size(), QImage::Format_RGB32);
    host.render(&image);
    return image;
}

}  // namespace

class PictureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        registerArtwork();
        theme::installFontSubstitutes();
    }

    void firstAndLaterPaintsDrawTheArtwork_data() {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<Picture::Fit>("fit");
        QTest::addColumn<Picture::Drawing>("drawing");
        QTest::addColumn<QRect>("made");
        QTest::addColumn<QRect>("painted");
        QTest::addColumn<QRect>("then");  // its place for the later paint
        QTest::addColumn<QColor>("background");
        using Fit = Picture::Fit;
        using Drawing = Picture::Drawing;
        const QColor form = QApplication::palette().color(QPalette::Window);
        const auto row = [](const char* name, const char* resource, Fit fit, Drawing drawing, QRect made, QRect painted,
                            const QColor& background, std::optional<QRect> then = std::nullopt) {
            QTest::newRow(name) << QString(resource) << fit << drawing << made << painted << then.value_or(painted)
                                << background;
        };
        // Places as in the window: the header and the banner start 8 pixels
        // left of its edge, the page 16 pixels left and 193 down.
        const QRect header(-8, 0, 681, 185), banner(-8, 544, 753, 41), page(-16, 193, 673, 353);
        const QRect connection(8, 548, 25, 25);
        row("header", ":/art/header.svg", Fit::Stretch, Drawing::Ahead, header, header, form);
        row("banner, natural size in a wider control", ":/art/banner.svg", Fit::Natural, Drawing::Ahead, banner, banner,
            form);
        row("page, over the panel", ":/art/page.svg", Fit::Stretch, Drawing::Ahead, page, page, theme::panel);
        row("page, drawn on paint", ":/art/page.svg", Fit::Stretch, Drawing::OnPaint, page, page, theme::panel);
        row("page, at the window's corner", ":/art/page.svg", Fit::Stretch, Drawing::Ahead, QRect(0, 0, 673, 353),
            QRect(0, 0, 673, 353), theme::panel);
        // Round, so the edge is blended with what lies under it.
        row("not connected", ":/art/not_connected.svg", Fit::Stretch, Drawing::OnPaint, connection, connection, form);
        row("connected, over the panel", ":/art/connected.svg", Fit::Stretch, Drawing::OnPaint, connection, connection,
            theme::panel);
        row("header, resized before its first paint", ":/art/header.svg", Fit::Stretch, Drawing::Ahead, header,
            QRect(-8, 0, 400, 120), form);
        row("page, moved before its first paint", ":/art/page.svg", Fit::Stretch, Drawing::Ahead, page,
            QRect(0, 180, 673, 353), theme::panel);
        row("page, moved after its first paint", ":/art/page.svg", Fit::Stretch, Drawing::Ahead, page, page,
            theme::panel, QRect(0, 180, 673, 353));
        row("banner, resized after its first paint", ":/art/banner.svg", Fit::Natural, Drawing::Ahead, banner, banner,
            form, QRect(-8, 544, 500, 30));
    }
    void firstAndLaterPaintsDrawTheArtwork() {
        QFETCH(QString, resource);
        QFETCH(Picture::Fit, fit);
        QFETCH(Picture::Drawing, drawing);
        QFETCH(QRect, made);
        QFETCH(QRect, painted);
        QFETCH(QRect, then);
        QFETCH(QColor, background);
        // A window of 652 x 577 pixels, as the form's.
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, background);
        host.setPalette(palette);
        host.resize(652, 577);
        auto* picture = new Picture("picture", resource, fit, drawing, made, &host);
        picture->setGeometry(painted);

        const QImage first = shown(host);
        QCOMPARE(first, drawnDirectly(resource, fit, painted, background, host.size()));
        picture->setGeometry(then);
        QCOMPARE(shown(host), drawnDirectly(resource, fit, then, background, host.size()));
    }
};

QTEST_MAIN(PictureTest)
#include "picture_test.moc"
