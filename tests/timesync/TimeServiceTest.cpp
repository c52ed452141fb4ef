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

// Short limits keep the tests that wait on a silent server well under a second each. GetAtomicTime
// gets the same limits as FetchUrl.
const platform::FetchLimits kShort{300ms, 600ms, 4096};

TEST(TimeServiceSetting, FormsOfTheSetting) {
    struct Case {
        const char* setting;
        TimeService::Kind kind;
        const char* target;  // url, or host for SNTP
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

TEST(TimeServiceSetting, EmptyMeansNoServiceAndOddTextIsRefused) {
    TimeService service;
    EXPECT_EQ(dawnbell::parseTimeService("", service), TimeServiceParse::Empty);
    EXPECT_EQ(dawnbell::parseTimeService("   ", service), TimeServiceParse::Empty);
    EXPECT_EQ(service.kind, TimeService::Kind::None);
    // Ports must lie in 1 to 65535 and be all digits, so 0, 70000 and "80x" are refused. So are
    // user names, paths, queries, fragments, IPv6 zone ids, a leading hyphen, an unclosed bracket,
    // a missing host and other schemes.
    for (const char* setting :
         {"host/other/path", "user@host", "host:0", "host:70000", "host:80x", "ho st", "host?q=1", "file:///etc/passwd",
          "ftp://host", "ntp://", "[::1", "-host", "host#frag", "[fe80::1%eth0]"}) {
        SCOPED_TRACE(setting);
        EXPECT_EQ(dawnbell::parseTimeService(setting, service), TimeServiceParse::Invalid);
        EXPECT_EQ(service.kind, TimeService::Kind::None);
    }
}

TEST(FetchUrl, ReturnsTheBodyAndAsksTheServerForAFreshCopy) {
    HttpServer server({"hello, page"});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/cgi-bin/timer.pl";
    EXPECT_EQ(platform::FetchUrl(url, kShort), "hello, page");
    // A hard check, because the next line indexes the first request. The server records the line
    // before it sends the body, so it is there once FetchUrl has returned.
    ASSERT_EQ(server.requests(), 1);
    EXPECT_EQ(server.requestLines()[0], "GET /cgi-bin/timer.pl HTTP/1.1");
}

TEST(FetchUrl, FailuresGiveEmptyText) {
    HttpServer big({std::string(5000, 'x')});  // over the 4096-byte bound: dropped whole
    EXPECT_EQ(platform::FetchUrl("http://127.0.0.1:" + std::to_string(big.port()) + "/", kShort), "");
    SilentTcpServer silent;  // ends by the total time-out
    EXPECT_EQ(platform::FetchUrl("http://127.0.0.1:" + std::to_string(silent.port()) + "/", kShort), "");
    EXPECT_EQ(platform::FetchUrl("file:///etc/hostname", kShort), "");  // only the web is fetched
    EXPECT_EQ(platform::FetchUrl("not a url", kShort), "");
    // An error page is no answer, whatever text it carries.
    for (const char* status : {"404 Not Found", "500 Internal Server Error", "503 Service Unavailable"}) {
        // The body would pass as a time page, so an empty result can only come from the status.
        HttpServer error({"Dec. 18, 16:39:47 UTC"}, false, status);
        EXPECT_EQ(platform::FetchUrl("http://127.0.0.1:" + std::to_string(error.port()) + "/", kShort), "") << status;
    }
}

TEST(Sntp, ReplyChecks) {
    // The upper 32 bits are seconds, the lower 32 the fraction. This stands for the transmit stamp
    // of our request, which a genuine reply must echo as its originate stamp.
    const platform::NtpTimestamp sent = 0xE0000000'12345678ULL;
    std::array<std::uint8_t, 48> good{};
    good[0] = (4 << 3) | 4;
    good[1] = 1;
    // NTP fields are big-endian: i = 0 takes the top byte, 0xE0, and i = 7 the lowest, 0x78. Bytes
    // 24 to 31 hold the originate stamp, 32 to 39 receive and 40 to 47 transmit; adding 1 << 32
    // puts the last two one second later.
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
    // Each row spoils one byte of the good packet, so a refusal can be put down to that field. In
    // the last row byte 31 goes from 0x78 to 0x79, which shows that the echo is compared down to
    // its lowest bit.
    const Change changes[] = {
        {"client mode", 0, (4 << 3) | 3},
        {"alarm indicator", 0, (3 << 6) | (4 << 3) | 4},
        {"version 0", 0, 4},
        {"kiss of death", 1, 0},
        {"stratum 16", 1, 16},
        {"other originate", 31, 0x79},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        auto bad = good;
        bad[c.index] = c.value;
        EXPECT_EQ(platform::readSntpReply(bad.data(), bad.size(), sent, reply), platform::SntpStatus::BadReply);
    }
    // One byte short of the 48-byte header.
    EXPECT_EQ(platform::readSntpReply(good.data(), 47, sent, reply), platform::SntpStatus::BadReply);
}

TEST(Sntp, TimestampsRoundTripAcrossTheEraChange) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    EXPECT_LT(abs(duration_cast<microseconds>(platform::fromNtpTimestamp(platform::toNtpTimestamp(now)) - now)),
              microseconds(1));
    // 2040 lies in NTP era 1: its seconds field has wrapped past 2^32.
    const auto later = system_clock::time_point(seconds(2209032000LL));
    // The time is noon UTC on 1 January 2040. Counted from 1900 that is 2209032000 + 2208988800 =
    // 4418020800 s, and taking off 2^32 leaves 123053504, so the top bit is clear. The way back
    // must place such small values in era 1, or it would land in the early 1900s.
    EXPECT_LT(platform::toNtpTimestamp(later) >> 32, 0x80000000ULL);
    EXPECT_EQ(platform::fromNtpTimestamp(platform::toNtpTimestamp(later)), later);
}

TEST(Sntp, AsksTheServerAndCorrectsOurClock) {
    SntpServer server(SntpServer::Mode::Answer, std::chrono::hours(1));
    std::chrono::system_clock::time_point utc;
    ASSERT_EQ(platform::querySntp("127.0.0.1", server.port(), 2s, utc), platform::SntpStatus::Ok);
    // The server runs an hour ahead, so the corrected time must too. A minute either way allows
    // for a slow machine.
    const auto offset = utc - std::chrono::system_clock::now();
    EXPECT_GT(offset, 59min);
    EXPECT_LT(offset, 61min);
}

TEST(Sntp, UnusableAnswersAndSilenceFail) {
    std::chrono::system_clock::time_point utc;
    SntpServer kiss(SntpServer::Mode::KissOfDeath, 0s);
    EXPECT_EQ(platform::querySntp("127.0.0.1", kiss.port(), 300ms, utc), platform::SntpStatus::BadReply);
    SntpServer silent(SntpServer::Mode::Silent, 0s);
    EXPECT_EQ(platform::querySntp("127.0.0.1", silent.port(), 300ms, utc), platform::SntpStatus::NoAnswer);
    // The request did arrive, so NoAnswer comes from the server's silence, and the query was sent
    // once, not repeated. The ".invalid" domain below is reserved and never resolves, which gives
    // the third outcome, BadServer.
    EXPECT_EQ(silent.requests(), 1);
    EXPECT_EQ(platform::querySntp("no-such-host.invalid", 123, 300ms, utc), platform::SntpStatus::BadServer);
}

// GetAtomicTime with TZ set in this process, against pages served on 127.0.0.1.
class AtomicTime : public ::testing::Test {
protected:
    // Fixes the time format for the whole process, so that expected texts such as "21:00:00" don't
    // depend on the machine's locale.
    void SetUp() override { std::setlocale(LC_TIME, "C"); }
    void useZone(const std::string& tz) const { zone_.use(tz); }

private:
    ZoneOverride zone_;
};

// 2026-12-18 00:00:00 UTC, a Friday.
constexpr std::time_t kDec18 = 1797552000;
// 2026-03-29 00:00:00 UTC: in Berlin, 02:00 CET becomes 03:00 CEST at 01:00 UTC.
constexpr std::time_t kMar29 = 1774742400;
// POSIX offsets count west of Greenwich as positive, so CET-1 is one hour ahead of UTC. Daylight
// time runs from the last Sunday of March, at 02:00 by default, to the last Sunday of October at
// 03:00.
const char* const kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(ClockDifference, InWordsWithTheTwoLargestUnits) {
    const struct {
        long long shift;
        const char* text;
    } cases[] = {
        {0, "the same as this computer's clock"},
        {59, "59 s ahead of this computer's clock"},
        {192, "3 min 12 s ahead of this computer's clock"},
        {-(2 * 3600 + 300 + 7), "2 h 5 min behind this computer's clock"},
        {3600, "1 h ahead of this computer's clock"},
        {365LL * 86400 + 7, "365 days ahead of this computer's clock"},
        {-(86400 + 3600), "1 days 1 h behind this computer's clock"},
    };
    // Smaller units are cut off, not rounded: 7507 s is 2 h 5 min 7 s and gives "2 h 5 min". The
    // second unit is the one right below the first and is left out when zero, so 365 days and 7 s
    // gives just "365 days".
    for (const auto& c : cases) EXPECT_EQ(dawnbell::differenceText(kDec18 + c.shift, kDec18), c.text) << c.shift;
    // Exactly one day still counts as near; one second more is far, in either direction.
    EXPECT_FALSE(dawnbell::farFromClock(kDec18 + 86400, kDec18));
    EXPECT_TRUE(dawnbell::farFromClock(kDec18 + 86401, kDec18));
    EXPECT_TRUE(dawnbell::farFromClock(kDec18 - 86401, kDec18));
}

TEST_F(AtomicTime, TheTimeOfDayTakesTheDateNearestTheClockAndTheZoneRulesOfThatInstant) {
    struct Case {
        const char* what;
        const char* zone;
        const char* page;
        std::time_t now;
        std::time_t instant;
        const char* text;
    };
    // The date printed on the page plays no part. In the second row the page says Dec. 18,
    // 23:59:50 while the clock is at 00:00:30 that day; taking that date would be almost 24 hours
    // ahead, so the expected instant is the evening before, 40 s back.
    const Case cases[] = {
        {"past midnight in UTC", "EST5", "Dec. 18, 02:00:00 UTC", kDec18 + 7200, kDec18 + 7200, "21:00:00"},
        {"the page just before midnight, the clock just after", "UTC0", "Dec. 18, 23:59:50 UTC", kDec18 + 30,
         kDec18 - 10, "23:59:50"},
        {"the page just after midnight, the clock just before", "UTC0", "Dec. 19, 00:00:10 UTC", kDec18 - 20,
         kDec18 + 10, "00:00:10"},
        {"before the change to daylight time", kBerlin, "Mar. 29, 00:30:00 UTC", kMar29 + 1800, kMar29 + 1800,
         "01:30:00"},
        {"after it", kBerlin, "Mar. 29, 01:30:00 UTC", kMar29 + 5400, kMar29 + 5400, "03:30:00"},
        {"the day before it", kBerlin, "Mar. 28, 12:00:00 UTC", kMar29 - 43200, kMar29 - 43200, "13:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The zone has to be in place before the fetch, since the text is local time: 01:30 UTC on
        // the change day is 03:30 in Berlin, while 00:30 UTC is still 01:30.
        useZone(c.zone);
        HttpServer server({c.page});
        dawnbell::AtomicReading reading;
        ASSERT_EQ(dawnbell::GetAtomicTime(server.hostSetting(), c.now, reading, kShort), TimeFetch::Ok);
        EXPECT_EQ(reading.instant, c.instant);
        EXPECT_EQ(reading.text, c.text);
        EXPECT_EQ(server.requestLines().at(0), "GET /cgi-bin/timer.pl HTTP/1.1");
    }
}

TEST_F(AtomicTime, FailuresLeaveTheReadingAlone) {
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
        // Recognisable values that no fetch here could produce, so any write to these fields on
        // failure would show.
        dawnbell::AtomicReading reading{5, 777, "12:00:00"};
        EXPECT_EQ(dawnbell::GetAtomicTime(c.setting, kDec18, reading, kShort), c.expected);
        EXPECT_EQ(reading.instant, 5);
        EXPECT_EQ(reading.time, 777);
    }
    // One request each: a page without a usable time is not asked for again.
    EXPECT_EQ(noUtc.requests(), 1);
    EXPECT_EQ(notATime.requests(), 1);
}

TEST_F(AtomicTime, NtpSettingGivesTheServersWholeInstant) {
    useZone("UTC0");
    SntpServer server(SntpServer::Mode::Answer, std::chrono::hours(-3));
    dawnbell::AtomicReading reading;
    // The server's own date counts, not the one nearest the machine's clock.
    ASSERT_EQ(dawnbell::GetAtomicTime("ntp://127.0.0.1:" + std::to_string(server.port()), kDec18, reading, kShort),
              TimeFetch::Ok);
    // SntpServer stamps its replies from the real system clock, so the expected instant is built
    // from that and not from kDec18, which is passed only as the caller's idea of now. The 5 s
    // below cover rounding to whole seconds and the time the exchange takes.
    const std::time_t shifted = std::time(nullptr) - 3 * 3600;
    EXPECT_LE(std::abs(static_cast<long long>(reading.instant - shifted)), 5);
    EXPECT_EQ(server.requests(), 1);
}

}  // namespace
