#include "tavrine/services/TavrineAPI.h"

#include <gtest/gtest.h>

using namespace tavrine;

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
    const QUrl base(QStringLiteral("https://api.example.com"));
    EXPECT_EQ(TavrineAPI::url(QStringLiteral("judge"), base).toString(),
              QStringLiteral("https://api.example.com/judge"));
    EXPECT_EQ(TavrineAPI::url(QStringLiteral("speech/temporary-key"), base).toString(),
              QStringLiteral("https://api.example.com/speech/temporary-key"));
    EXPECT_EQ(TavrineAPI::url(QStringLiteral("judge"), QUrl(QStringLiteral("http://127.0.0.1:8123"))).toString(),
              QStringLiteral("http://127.0.0.1:8123/judge"));
    // No usable base: no address at all, never a relative one that something could resolve elsewhere.
    EXPECT_TRUE(TavrineAPI::url(QStringLiteral("judge"), QUrl()).isEmpty());
}

TEST(TavrineAPIAddress, UnconfiguredBaseIsTheReservedInvalidDomain) {
    // The test main unsets the variable, so this is the built-in origin.
    const QUrl base = TavrineAPI::baseURL();
    EXPECT_EQ(base.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(base.host().endsWith(QStringLiteral(".invalid")));
    EXPECT_TRUE(base.path().isEmpty());
    EXPECT_EQ(TavrineAPI::url(QStringLiteral("job")).toString(), base.toString() + QStringLiteral("/job"));
}

TEST(TavrineAPIAddress, ConfiguredOriginsAreAccepted) {
    EXPECT_EQ(origin(QStringLiteral("https://api.example.com")), QStringLiteral("https://api.example.com"));
    EXPECT_EQ(origin(QStringLiteral(" HTTPS://API.Example.com:8443/ \n")),
              QStringLiteral("https://api.example.com:8443"));
    EXPECT_EQ(origin(QStringLiteral("http://127.0.0.1:5000")), QStringLiteral("http://127.0.0.1:5000"));
    EXPECT_EQ(origin(QStringLiteral("http://127.3.4.5")), QStringLiteral("http://127.3.4.5"));
    EXPECT_EQ(origin(QStringLiteral("http://[::1]:5000/")), QStringLiteral("http://[::1]:5000"));
    EXPECT_EQ(origin(QStringLiteral("http://LocalHost:80")), QStringLiteral("http://localhost:80"));
}

TEST(TavrineAPIAddress, AnythingButAnOriginIsRefused) {
    // Plain http may only stay on this machine.
    EXPECT_TRUE(refused(QStringLiteral("http://api.example.com")));
    EXPECT_TRUE(refused(QStringLiteral("http://128.0.0.1")));
    EXPECT_TRUE(refused(QStringLiteral("http://localhost.example.com")));
    EXPECT_TRUE(refused(QStringLiteral("http://127.0.0.1.example.com")));
    EXPECT_TRUE(refused(QStringLiteral("http://10.0.0.1:8080")));
    // Other schemes, or no scheme.
    EXPECT_TRUE(refused(QStringLiteral("ftp://api.example.com")));
    EXPECT_TRUE(refused(QStringLiteral("api.example.com")));
    EXPECT_TRUE(refused(QStringLiteral("file:///tmp/api")));
    // More than an origin.
    EXPECT_TRUE(refused(QStringLiteral("https://api.example.com/v1")));
    EXPECT_TRUE(refused(QStringLiteral("https://api.example.com//")));
    EXPECT_TRUE(refused(QStringLiteral("https://api.example.com?x=1")));
    EXPECT_TRUE(refused(QStringLiteral("https://api.example.com#top")));
    EXPECT_TRUE(refused(QStringLiteral("https://user:secret@api.example.com")));
    // Nothing usable at all.
    EXPECT_TRUE(refused(QString()));
    EXPECT_TRUE(refused(QStringLiteral("   ")));
    EXPECT_TRUE(refused(QStringLiteral("https://")));
    EXPECT_TRUE(refused(QStringLiteral("https://exa mple.com")));
}
