// dawnbell: the alarm clock. Builds the program-wide state, the store and the services the
// windows call on, then runs the main window.
#include <cstdio>
#include <string>
#include <unistd.h>

#include <QApplication>

#include "alarm/forms/CalendarTrayIcon.h"
#include "alarm/forms/Form1.h"
#include "alarm/forms/LoginStart.h"
#include "alarm/forms/ProgramHooks.h"
#include "platform/display/WindowSystem.h"
#include "platform/session/TerminationWatch.h"

int main(int argc, char** argv) {
    std::string why;
    if (!platform::windowSystemReachable(why)) {
        std::fprintf(stderr, "dawnbell: %s\n", why.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    app.setApplicationName("dawnbell");
    app.setQuitOnLastWindowClosed(false);

    dawnbell::AlarmState state;
    dawnbell::SettingsStore store{platform::Profile(platform::Profile::defaultPath())};
    dawnbell::SystemClock clock;
    dawnbell::QtPrompter prompter;
    auto endAtOnce = [] {
        // The program ends at once: what was written is on disk, open windows simply vanish.
        QCoreApplication::processEvents();
        std::fflush(nullptr);
        _exit(0);
    };
    dawnbell::AlarmServices services{state, store, clock, prompter, {}, endAtOnce, {}, {}, {}};
    dawnbell::wireProgramHooks(services);

    dawnbell::Form1 form(services);
    // Ended by the session rather than by its own exits: as a confirmed exit, without asking.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] { form.Form_Terminate(); });
    // The session manager asks before it ends the session (which it may still cancel).
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&form] { form.saveSettings(); });
    platform::watchTermination(&form, [&form] { form.Form_Terminate(); });
    // Shown first, so the boxes start-up may raise (welcome, stored values refused) have a
    // mapped window to stand on rather than one the window manager has not placed yet. Started
    // at login, it waits in the tray (or minimised, without one).
    const bool minimised = argc > 1 && std::string(argv[1]) == dawnbell::kStartMinimisedArgument;
    if (!minimised) form.show();
    form.Form_Load();
    if (minimised && !form.tray().icon()) form.showMinimized();
    return app.exec();
}
