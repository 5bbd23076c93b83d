#include "tavrine/services/TavrineAPI.h"

#include <gtest/gtest.h>

using namespace tavrine;
using namespace Qt::StringLiterals;

namespace {
QString origin(const QString& text) {
    return TavrineAPI::parseBaseAddress(text).origin.toString();
}
bool refused(const QString& text) {
    const auto base = TavrineAPI::parseBaseAddress(text);
    return !base.isUsable() && !base.problem.isEmpty();
}
} // namespace

TEST(TavrineAPIAddress, EndpointsAreThePathUnderTheBase) {
    const QUrl base(u"https://api.example.com"_s);
    EXPECT_EQ(TavrineAPI::url(u"judge"_s, base).toString(), u"https://api.example.com/judge"_s);
    EXPECT_EQ(TavrineAPI::url(u"speech/temporary-key"_s, base).toString(),
              u"https://api.example.com/speech/temporary-key"_s);
    EXPECT_EQ(TavrineAPI::url(u"judge"_s, QUrl(u"http://127.0.0.1:8123"_s)).toString(),
              u"http://127.0.0.1:8123/judge"_s);
    // No usable base: no address at all, never a relative one that something could resolve elsewhere.
    EXPECT_TRUE(TavrineAPI::url(u"judge"_s, QUrl()).isEmpty());
}

TEST(TavrineAPIAddress, UnconfiguredBaseIsTheReservedInvalidDomain) {
    // The test main unsets the variable, so this is the built-in origin.
    const QUrl base = TavrineAPI::baseURL();
    EXPECT_EQ(base.scheme(), u"https"_s);
    EXPECT_TRUE(base.host().endsWith(u".invalid"_s));
    EXPECT_TRUE(base.path().isEmpty());
    EXPECT_EQ(TavrineAPI::url(u"job"_s).toString(), base.toString() + u"/job"_s);
}

TEST(TavrineAPIAddress, ConfiguredOriginsAreAccepted) {
    EXPECT_EQ(origin(u"https://api.example.com"_s), u"https://api.example.com"_s);
    EXPECT_EQ(origin(u" HTTPS://API.Example.com:8443/ \n"_s), u"https://api.example.com:8443"_s);
    EXPECT_EQ(origin(u"http://127.0.0.1:5000"_s), u"http://127.0.0.1:5000"_s);
    EXPECT_EQ(origin(u"http://127.3.4.5"_s), u"http://127.3.4.5"_s);
    EXPECT_EQ(origin(u"http://[::1]:5000/"_s), u"http://[::1]:5000"_s);
    EXPECT_EQ(origin(u"http://LocalHost:80"_s), u"http://localhost:80"_s);
}

TEST(TavrineAPIAddress, AnythingButAnOriginIsRefused) {
    // Plain http may only stay on this machine.
    EXPECT_TRUE(refused(u"http://api.example.com"_s));
    EXPECT_TRUE(refused(u"http://128.0.0.1"_s));
    EXPECT_TRUE(refused(u"http://localhost.example.com"_s));
    EXPECT_TRUE(refused(u"http://127.0.0.1.example.com"_s));
    EXPECT_TRUE(refused(u"http://10.0.0.1:8080"_s));
    // Other schemes, or no scheme.
    EXPECT_TRUE(refused(u"ftp://api.example.com"_s));
    EXPECT_TRUE(refused(u"api.example.com"_s));
    EXPECT_TRUE(refused(u"file:///tmp/api"_s));
    // More than an origin.
    EXPECT_TRUE(refused(u"https://api.example.com/v1"_s));
    EXPECT_TRUE(refused(u"https://api.example.com//"_s));
    EXPECT_TRUE(refused(u"https://api.example.com?x=1"_s));
    EXPECT_TRUE(refused(u"https://api.example.com#top"_s));
    EXPECT_TRUE(refused(u"https://user:secret@api.example.com"_s));
    // Nothing usable at all.
    EXPECT_TRUE(refused(QString()));
    EXPECT_TRUE(refused(u"   "_s));
    EXPECT_TRUE(refused(u"https://"_s));
    EXPECT_TRUE(refused(u"https://exa mple.com"_s));
}
