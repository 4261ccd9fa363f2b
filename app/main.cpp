// servoprog: the servo programmer's window.
#include "Unit1.h"
#include "application.h"
#include "theme.h"

int main(int argc, char** argv) {
    ServoApplication app(argc, argv);
    theme::installFontSubstitutes();
    TForm1 form;
    form.show();
    return app.exec();
}
