/*
 * Raises real signals in the test process and checks that platform::watchTermination delivers them
 * as callbacks from the Qt event loop.
 */
#include <csignal>

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/session/TerminationWatch.h"

namespace {

TEST(TerminationWatch, TermReachesTheEventLoopInsteadOfEndingTheProcess) {
    int argc = 1;
    char name[] = "session_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QObject context;
    int calls = 0;
    ASSERT_TRUE(platform::watchTermination(&context, [&] { ++calls; }));
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(calls, 0);  // not inside the signal handler
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
    ::raise(SIGHUP);
    // The second signal shows that the watch stays active after one delivery and covers SIGHUP
    // too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 2; }, 5000));
}

}  // namespace
