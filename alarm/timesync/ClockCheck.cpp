#include "alarm/timesync/ClockCheck.h"

#include "alarm/timesync/AtomicTime.h"
#include "alarm/timesync/Form7.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <thread>

namespace dawnbell {
namespace {

const QString kTitle = QStringLiteral("Quillon Dawnbell and the US Naval Atomic Clock");

struct Fetched {
    TimeFetch status = TimeFetch::NoAnswer;
    int time = 0;
    std::string text;
};

// The fetch runs on a worker while this thread keeps delivering events, so Form7 animates.
// The fetch's own time-outs bound the wait.
Fetched fetchWhileAnimating(const std::string& timeService, int lastTime,
                            const platform::FetchLimits& limits)
{
    Fetched result;
    result.time = lastTime;
    QEventLoop loop;
    std::thread worker([&] {
        result.status = GetAtomicTime(timeService, result.time, result.text, limits);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return result;
}

void tellNoTimeService(QWidget* parent, const std::string& timeService)
{
    const QString text = timeService.empty()
        ? QStringLiteral("No time service is set, so the clock was not checked. Name one (a web host, or "
                         "ntp://HOST for a time server) as %1 in the [Quillon Dawnbell] section of win.ini.")
              .arg(QString::fromLatin1(kTimeServiceKey))
        : QStringLiteral("The time service \"%1\" is not a host name. Use HOST, HOST:PORT or ntp://HOST.")
              .arg(QString::fromStdString(timeService));
    QMessageBox::information(parent, kTitle, text, QMessageBox::Ok);
}

bool askToSet(QWidget* parent, const std::string& timeText)
{
    const QString question =
        QStringLiteral("According to your system time zone and daylight savings settings, the US Naval Atomic "
                       "Clock determines the time to be ")
        + QString::fromStdString(timeText) + QStringLiteral(". Do you wish to set system time to this?");
    return QMessageBox::question(parent, kTitle, question, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void focus(QWidget* window)
{
    window->raise();
    window->activateWindow();
}

// One fetch into the program-wide AtomicTime and AtomicTimeText.
bool fetchInto(const std::string& timeService, const platform::FetchLimits& limits, int& atomicTime,
               std::string& atomicTimeText)
{
    const Fetched fetched = fetchWhileAnimating(timeService, atomicTime, limits);
    atomicTime = fetched.time;
    atomicTimeText = fetched.text;
    return fetched.status == TimeFetch::Ok;
}

// After Yes: fetch again and set the clock to that newer time.
ClockCheckResult setClockToFreshTime(QWidget* form7, const std::string& timeService, int& atomicTime,
                                     std::string& atomicTimeText, const ClockCheckOptions& options)
{
    if (!fetchInto(timeService, options.limits, atomicTime, atomicTimeText))
        return ClockCheckResult::SecondFetchFailed;
    platform::SystemClock& clock = options.clock ? *options.clock : platform::systemClock();
    std::string reason;
    if (clock.setTimeOfDay(atomicTime, reason))
        return ClockCheckResult::ClockSet;
    QMessageBox::critical(form7, kTitle,
                          QStringLiteral("The system clock could not be set: ") + QString::fromStdString(reason),
                          QMessageBox::Ok);
    return ClockCheckResult::ClockRefused;
}

} // namespace

ClockCheckResult RunClockCheck(QWidget* caller, ClockCheckFrom from, const std::string& timeService,
                               int& atomicTime, std::string& atomicTimeText, const ClockCheckOptions& options)
{
    const bool tellFailures = from == ClockCheckFrom::SettingsWindow;
    TimeService service;
    if (parseTimeService(timeService, service) != TimeServiceParse::Ok) {
        atomicTimeText.clear();
        if (tellFailures)
            tellNoTimeService(caller, timeService);
        return ClockCheckResult::NoTimeService;
    }

    // While the fetch runs the other windows take no input, as when the fetch held the thread;
    // only the animation moves.
    auto form7 = std::make_unique<Form7>();
    form7->setWindowModality(Qt::ApplicationModal);
    form7->show();
    QPointer<QWidget> owner(caller);
    if (owner)
        owner->hide();
    QApplication::processEvents();

    ClockCheckResult result = ClockCheckResult::FetchFailed;
    if (fetchInto(timeService, options.limits, atomicTime, atomicTimeText)) {
        if (tellFailures)
            focus(form7.get());
        result = askToSet(form7.get(), atomicTimeText)
                   ? setClockToFreshTime(form7.get(), timeService, atomicTime, atomicTimeText, options)
                   : ClockCheckResult::Declined;
    } else if (tellFailures) {
        focus(form7.get());
        QMessageBox::critical(form7.get(), kTitle,
                              QStringLiteral("There was an error connecting to the US Naval Atomic Clock, make "
                                             "sure your internet connection is working"),
                              QMessageBox::Ok);
    }

    if (owner) {
        owner->show();
        focus(owner);
    }
    return result;
}

} // namespace dawnbell
