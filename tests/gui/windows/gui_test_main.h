#pragma once
#include <QApplication>

// One QApplication for the whole test program, made on first use. The tests need no
// display: they run on the offscreen platform unless QT_QPA_PLATFORM names another.
inline QApplication& testApp()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gui_windows";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
