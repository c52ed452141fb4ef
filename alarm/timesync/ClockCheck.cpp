#include "alarm/timesync/ClockCheck.h"

#include "alarm/timesync/AtomicTime.h"
#include "alarm/timesync/Form7.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <optional>
#include <thread>

namespace dawnbell {
namespace {

const QString kTitle = QStringLiteral("Quillon Dawnbell and the US Naval Atomic Clock");

// The fetch runs on a worker while this thread keeps delivering events, so Form7 animates.
// The fetch's own time-outs bound the wait. The worker alone writes reading and status until
// it is joined.
TimeFetch fetchWhileAnimating(const std::string& timeService, std::time_t now, const platform::FetchLimits& limits,
                              AtomicReading& reading) {
    TimeFetch status = TimeFetch::NoAnswer;
    QEventLoop loop;
    std::thread worker([&] {
        status = GetAtomicTime(timeService, now, reading, limits);
        // The quit is queued to this thread, so it is not lost if the fetch ends before exec()
        // starts: the event waits and then ends the loop. A direct quit() at that moment would
        // find no running loop, and exec() would go on waiting.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The join makes the worker's writes visible here. It must come before the return because the
    // lambda refers to locals of this function.
    worker.join();
    return status;
}

void tellNoTimeService(QWidget* parent, const std::string& timeService) {
    const QString text =
        timeService.empty()
            ? QStringLiteral(
                  "No time service is set, so the clock was not checked. Name one (a web host, or "
                  "ntp://HOST for a time server) as %1 in the [Quillon Dawnbell] section of win.ini.")
                  .arg(QString::fromLatin1(kTimeServiceKey))
            : QStringLiteral("The time service \"%1\" is not a host name. Use HOST, HOST:PORT or ntp://HOST.")
                  .arg(QString::fromStdString(timeService));
    QMessageBox::information(parent, kTitle, text, QMessageBox::Ok);
}

bool askToSet(QWidget* parent, std::time_t instant, std::time_t now) {
    const QString question =
        QStringLiteral(
            "According to your system time zone and daylight savings settings, the US Naval Atomic "
            "Clock determines the time to be ") +
        QString::fromStdString(formatLocalDateTime(instant) + " (" + differenceText(instant, now) + ")") +
        QStringLiteral(". Do you wish to set system time to this?");
    return QMessageBox::question(parent, kTitle, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// A date more than a day away is more likely a wrong answer than a wrong clock: it is set
// only when the user says so a second time, to a question that shows both dates.
bool confirmFarDate(QWidget* parent, std::time_t instant, std::time_t now) {
    const QString question =
        QStringLiteral(
            "The time service's date, %1, is %2: more than a day away from this computer's date, %3. "
            "Set the clock to that date anyway?")
            .arg(QString::fromStdString(formatLocalDateTime(instant)),
                 QString::fromStdString(differenceText(instant, now)),
                 QString::fromStdString(formatLocalDateTime(now)));
    return QMessageBox::warning(parent, kTitle, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void focus(QWidget* window) {
    window->raise();
    window->activateWindow();
}

// One fetch into the program-wide AtomicTime and AtomicTimeText; the text is empty after a
// failure, the time keeps its value. Returns the instant fetched, or nothing.
std::optional<std::time_t> fetchInto(const std::string& timeService, const platform::SystemClock& clock,
                                     const platform::FetchLimits& limits, int& atomicTime,
                                     std::string& atomicTimeText) {
    // Cleared up front, so code run by events during the fetch sees no text rather than that of an
    // earlier check.
    atomicTimeText.clear();
    AtomicReading reading;
    if (fetchWhileAnimating(timeService, clock.now(), limits, reading) != TimeFetch::Ok) return std::nullopt;
    atomicTime = reading.time;
    atomicTimeText = reading.text;
    return reading.instant;
}

// After Yes: fetch again and set the clock to that newer instant.
ClockCheckResult setClockToFreshTime(QWidget* form7, const std::string& timeService, int& atomicTime,
                                     std::string& atomicTimeText, platform::SystemClock& clock,
                                     const ClockCheckOptions& options, bool farConfirmed) {
    const std::time_t now = clock.now();
    const std::optional<std::time_t> instant =
        fetchInto(timeService, clock, options.limits, atomicTime, atomicTimeText);
    if (!instant) return ClockCheckResult::SecondFetchFailed;
    // The second answer is held to what the user agreed to for the first.
    if (farFromClock(*instant, now) && !farConfirmed) return ClockCheckResult::Declined;
    std::string reason;
    if (clock.setTime(*instant, reason)) return ClockCheckResult::ClockSet;
    QMessageBox::critical(form7, kTitle,
                          QStringLiteral("The system clock could not be set: ") + QString::fromStdString(reason),
                          QMessageBox::Ok);
    return ClockCheckResult::ClockRefused;
}

}  // namespace

ClockCheckResult RunClockCheck(QWidget* caller, ClockCheckFrom from, const std::string& timeService, int& atomicTime,
                               std::string& atomicTimeText, const ClockCheckOptions& options) {
    const bool tellFailures = from == ClockCheckFrom::SettingsWindow;
    TimeService service;
    if (parseTimeService(timeService, service) != TimeServiceParse::Ok) {
        atomicTimeText.clear();
        if (tellFailures) tellNoTimeService(caller, timeService);
        return ClockCheckResult::NoTimeService;
    }

    // While the fetch runs the other windows take no input, as when the fetch held the thread;
    // only the animation moves.
    auto form7 = std::make_unique<Form7>();
    form7->setWindowModality(Qt::ApplicationModal);
    form7->show();
    QPointer<QWidget> owner(caller);
    if (owner) owner->hide();
    QApplication::processEvents();

    platform::SystemClock& clock = options.clock ? *options.clock : platform::systemClock();
    ClockCheckResult result = ClockCheckResult::FetchFailed;
    const std::time_t now = clock.now();
    if (const std::optional<std::time_t> instant =
            fetchInto(timeService, clock, options.limits, atomicTime, atomicTimeText)) {
        if (tellFailures) focus(form7.get());
        const bool far = farFromClock(*instant, now);
        const bool agreed = askToSet(form7.get(), *instant, now) &&
                            (!far || confirmFarDate(form7.get(), *instant, now));
        result = agreed ? setClockToFreshTime(form7.get(), timeService, atomicTime, atomicTimeText, clock, options, far)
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

}  // namespace dawnbell
