// The time-service setting, and fetching the time over HTTP and SNTP from 127.0.0.1.
#include "alarm/timesync/AtomicTime.h"
#include "alarm/timesync/TimeService.h"
#include "platform/net/FetchUrl.h"
#include "platform/net/Sntp.h"

#include "LocalServers.h"
#include "ZoneOverride.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

using namespace std::chrono_literals;
using dawnbell::TimeFetch;
using dawnbell::TimeService;
using dawnbell::TimeServiceParse;
using testing_servers::HttpServer;
using testing_servers::SilentTcpServer;
using testing_servers::SntpServer;

const platform::FetchLimits kShort{300ms, 600ms, 4096};

TEST(TimeServiceSetting, FormsOfTheSetting)
{
    struct Case {
        const char* setting;
        TimeService::Kind kind;
        const char* target;   // url, or host for SNTP
        int port;
    };
    const Case cases[] = {
        {"time.example.org", TimeService::Kind::WebPage, "http://time.example.org/cgi-bin/timer.pl", 0},
        {" 127.0.0.1:8080 ", TimeService::Kind::WebPage, "http://127.0.0.1:8080/cgi-bin/timer.pl", 0},
        {"https://time.example.org/", TimeService::Kind::WebPage, "https://time.example.org/cgi-bin/timer.pl", 0},
        {"[::1]:81", TimeService::Kind::WebPage, "http://[::1]:81/cgi-bin/timer.pl", 0},
        {"ntp://pool.ntp.org", TimeService::Kind::Sntp, "pool.ntp.org", 123},
        {"ntp://127.0.0.1:1123", TimeService::Kind::Sntp, "127.0.0.1", 1123},
        {"ntp://[::1]", TimeService::Kind::Sntp, "::1", 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        TimeService service;
        ASSERT_EQ(dawnbell::parseTimeService(c.setting, service), TimeServiceParse::Ok);
        EXPECT_EQ(service.kind, c.kind);
        if (c.kind == TimeService::Kind::Sntp) {
            EXPECT_EQ(service.host, c.target);
            EXPECT_EQ(service.port, c.port);
        } else {
            EXPECT_EQ(service.url, c.target);
        }
    }
}

TEST(TimeServiceSetting, EmptyMeansNoServiceAndOddTextIsRefused)
{
    TimeService service;
    EXPECT_EQ(dawnbell::parseTimeService("", service), TimeServiceParse::Empty);
    EXPECT_EQ(dawnbell::parseTimeService("   ", service), TimeServiceParse::Empty);
    EXPECT_EQ(service.kind, TimeService::Kind::None);
    for (const char* setting : {"host/other/path", "user@host", "host:0", "host:70000", "host:80x", "ho st",
                                "host?q=1", "file:///etc/passwd", "ftp://host", "ntp://", "[::1", "-host",
                                "host#frag", "[fe80::1%eth0]"}) {
        SCOPED_TRACE(setting);
        EXPECT_EQ(dawnbell::parseTimeService(setting, service), TimeServiceParse::Invalid);
        EXPECT_EQ(service.kind, TimeService::Kind::None);
    }
}

TEST(FetchUrl, ReturnsTheBodyAndAsksTheServerForAFreshCopy)
{
    HttpServer server({"hello, page"});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/cgi-bin/timer.pl";
    EXPECT_EQ(platform::FetchUrl(url, kShort), "hello, page");
    ASSERT_EQ(server.requests(), 1);
    EXPECT_EQ(server.requestLines()[0], "GET /cgi-bin/timer.pl HTTP/1.1");
}

TEST(FetchUrl, FailuresGiveEmptyText)
{
    HttpServer big({std::string(5000, 'x')});   // over the 4096-byte bound: dropped whole
    EXPECT_EQ(platform::FetchUrl("http://127.0.0.1:" + std::to_string(big.port()) + "/", kShort), "");
    SilentTcpServer silent;                     // ends by the total time-out
    EXPECT_EQ(platform::FetchUrl("http://127.0.0.1:" + std::to_string(silent.port()) + "/", kShort), "");
    EXPECT_EQ(platform::FetchUrl("file:///etc/hostname", kShort), "");   // only the web is fetched
    EXPECT_EQ(platform::FetchUrl("not a url", kShort), "");
}

TEST(Sntp, ReplyChecks)
{
    const platform::NtpTimestamp sent = 0xE0000000'12345678ULL;
    std::array<std::uint8_t, 48> good{};
    good[0] = (4 << 3) | 4;
    good[1] = 1;
    for (int i = 0; i < 8; ++i) {
        good[24 + i] = static_cast<std::uint8_t>(sent >> (56 - 8 * i));
        good[32 + i] = good[40 + i] = static_cast<std::uint8_t>((sent + (1ULL << 32)) >> (56 - 8 * i));
    }
    platform::SntpReply reply;
    ASSERT_EQ(platform::readSntpReply(good.data(), good.size(), sent, reply), platform::SntpStatus::Ok);
    EXPECT_EQ(reply.transmit, sent + (1ULL << 32));

    struct Change {
        const char* what;
        std::size_t index;
        std::uint8_t value;
    };
    const Change changes[] = {
        {"client mode", 0, (4 << 3) | 3}, {"alarm indicator", 0, (3 << 6) | (4 << 3) | 4},
        {"version 0", 0, 4},               {"kiss of death", 1, 0},
        {"stratum 16", 1, 16},             {"other originate", 31, 0x79},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        auto bad = good;
        bad[c.index] = c.value;
        EXPECT_EQ(platform::readSntpReply(bad.data(), bad.size(), sent, reply), platform::SntpStatus::BadReply);
    }
    EXPECT_EQ(platform::readSntpReply(good.data(), 47, sent, reply), platform::SntpStatus::BadReply);
}

TEST(Sntp, TimestampsRoundTripAcrossTheEraChange)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    EXPECT_LT(abs(duration_cast<microseconds>(platform::fromNtpTimestamp(platform::toNtpTimestamp(now)) - now)),
              microseconds(1));
    // 2040 lies in NTP era 1: its seconds field has wrapped past 2^32.
    const auto later = system_clock::time_point(seconds(2209032000LL));
    EXPECT_LT(platform::toNtpTimestamp(later) >> 32, 0x80000000ULL);
    EXPECT_EQ(platform::fromNtpTimestamp(platform::toNtpTimestamp(later)), later);
}

TEST(Sntp, AsksTheServerAndCorrectsOurClock)
{
    SntpServer server(SntpServer::Mode::Answer, std::chrono::hours(1));
    std::chrono::system_clock::time_point utc;
    ASSERT_EQ(platform::querySntp("127.0.0.1", server.port(), 2s, utc), platform::SntpStatus::Ok);
    const auto offset = utc - std::chrono::system_clock::now();
    EXPECT_GT(offset, 59min);
    EXPECT_LT(offset, 61min);
}

TEST(Sntp, UnusableAnswersAndSilenceFail)
{
    std::chrono::system_clock::time_point utc;
    SntpServer kiss(SntpServer::Mode::KissOfDeath, 0s);
    EXPECT_EQ(platform::querySntp("127.0.0.1", kiss.port(), 300ms, utc), platform::SntpStatus::BadReply);
    SntpServer silent(SntpServer::Mode::Silent, 0s);
    EXPECT_EQ(platform::querySntp("127.0.0.1", silent.port(), 300ms, utc), platform::SntpStatus::NoAnswer);
    EXPECT_EQ(silent.requests(), 1);
    EXPECT_EQ(platform::querySntp("no-such-host.invalid", 123, 300ms, utc), platform::SntpStatus::BadServer);
}

// GetAtomicTime with TZ set in this process, against pages served on 127.0.0.1.
class AtomicTime : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_TIME, "C"); }
    void useZone(const std::string& tz) const { zone_.use(tz); }
    // Today's date as an "Mm.w.d" rule, which names exactly today.
    static std::string ruleFor(int monthShift)
    {
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        localtime_r(&now, &today);
        int month = today.tm_mon + 1 + monthShift;
        month = (month + 11) % 12 + 1;
        const int week = monthShift == 0 ? (today.tm_mday - 1) / 7 + 1 : 1;
        return "M" + std::to_string(month) + "." + std::to_string(week) + "." + std::to_string(today.tm_wday);
    }

private:
    ZoneOverride zone_;
};

TEST_F(AtomicTime, UtcTimeBecomesLocalAndWrapsPastMidnight)
{
    useZone("EST5");
    HttpServer server({"<PRE>\nDec. 18, 02:00:00 UTC\t\tUniversal Time\n</PRE>"});
    int time = 0;
    std::string text = "stale";
    ASSERT_EQ(dawnbell::GetAtomicTime(server.hostSetting(), time, text, kShort), TimeFetch::Ok);
    EXPECT_EQ(time, 21 * 3600);
    EXPECT_EQ(text, "21:00:00");
    EXPECT_EQ(server.requestLines().at(0), "GET /cgi-bin/timer.pl HTTP/1.1");
}

TEST_F(AtomicTime, ChangeDayToDaylightCountsAsDaylightAllDay)
{
    // Today is the change day; its hour (23:00) lies after the fetched time, which must not
    // matter. The rules are built from today's date in the zone's standard time.
    HttpServer server({"Dec. 18, 12:00:00 UTC"});
    int time = 0;
    std::string text;
    useZone("XST5");
    useZone("XST5XDT," + ruleFor(0) + "/23," + ruleFor(1));
    ASSERT_EQ(dawnbell::GetAtomicTime(server.hostSetting(), time, text, kShort), TimeFetch::Ok);
    EXPECT_EQ(time, 8 * 3600);
    useZone("XST5");
    useZone("XST5XDT," + ruleFor(-1) + "," + ruleFor(0) + "/23");
    ASSERT_EQ(dawnbell::GetAtomicTime(server.hostSetting(), time, text, kShort), TimeFetch::Ok);
    EXPECT_EQ(time, 7 * 3600);
}

TEST_F(AtomicTime, FailuresEmptyTheTextAndKeepTheTime)
{
    useZone("UTC0");
    HttpServer noUtc({"Dec. 18, 12:00:00 GMT"});
    HttpServer notATime({"Dec. 18, noon UTC"});
    SilentTcpServer silent;
    struct Case {
        std::string setting;
        TimeFetch expected;
    };
    const Case cases[] = {
        {noUtc.hostSetting(), TimeFetch::NoTime},
        {notATime.hostSetting(), TimeFetch::NoTime},
        {"127.0.0.1:" + std::to_string(silent.port()), TimeFetch::NoAnswer},
        {"", TimeFetch::NoService},
        {"host/path", TimeFetch::NoService},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        int time = 777;
        std::string text = "12:00:00";
        EXPECT_EQ(dawnbell::GetAtomicTime(c.setting, time, text, kShort), c.expected);
        EXPECT_EQ(time, 777);
        EXPECT_EQ(text, "");
    }
    EXPECT_EQ(noUtc.requests(), 1);
    EXPECT_EQ(notATime.requests(), 1);
}

TEST_F(AtomicTime, NtpSettingAsksTheTimeServer)
{
    useZone("UTC0");
    SntpServer server(SntpServer::Mode::Answer, std::chrono::hours(-3));
    int time = -1;
    std::string text;
    ASSERT_EQ(dawnbell::GetAtomicTime("ntp://127.0.0.1:" + std::to_string(server.port()), time, text, kShort),
              TimeFetch::Ok);
    const std::time_t shifted = std::time(nullptr) - 3 * 3600;
    std::tm expected{};
    gmtime_r(&shifted, &expected);
    const int expectedSeconds = expected.tm_hour * 3600 + expected.tm_min * 60 + expected.tm_sec;
    const int diff = std::abs(time - expectedSeconds);
    EXPECT_LE(std::min(diff, 86400 - diff), 5);
    EXPECT_EQ(server.requests(), 1);
}

} // namespace
