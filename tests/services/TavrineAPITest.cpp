#include "tavrine/services/TavrineAPI.h"

#include <gtest/gtest.h>

using namespace tavrine;
using namespace Qt::StringLiterals;

TEST(TavrineAPIAddress, OnlyAnHttpsOriginOrPlainHttpOnLoopbackIsUsable) {
    const std::vector<std::pair<QString, QString>> accepted = {
        {u" HTTPS://API.Example.com:8443/ \n"_s, u"https://api.example.com:8443"_s},
        {u"http://127.3.4.5"_s, u"http://127.3.4.5"_s},
        {u"http://[::1]:5000/"_s, u"http://[::1]:5000"_s},
        {u"http://LocalHost:80"_s, u"http://localhost:80"_s},
    };
    for (const auto& [text, origin] : accepted)
        EXPECT_EQ(TavrineAPI::parseBaseAddress(text).origin.toString(), origin) << text.toStdString();

    for (const QString& text :
         {u"http://api.example.com"_s, u"http://128.0.0.1"_s, u"http://localhost.example.com"_s,
          u"http://127.0.0.1.example.com"_s, u"ftp://api.example.com"_s, u"api.example.com"_s,
          u"https://api.example.com/v1"_s, u"https://api.example.com?x=1"_s, u"https://api.example.com#top"_s,
          u"https://user:secret@api.example.com"_s, QString(), u"https://"_s, u"https://exa mple.com"_s}) {
        const auto base = TavrineAPI::parseBaseAddress(text);
        EXPECT_FALSE(base.isUsable()) << text.toStdString();
        EXPECT_FALSE(base.problem.isEmpty()) << text.toStdString();
    }
}

TEST(TavrineAPIAddress, EndpointsHangUnderTheBaseAndNoBaseGivesNoAddress) {
    EXPECT_EQ(TavrineAPI::url(u"speech/temporary-key"_s, QUrl(u"http://127.0.0.1:8123"_s)).toString(),
              u"http://127.0.0.1:8123/speech/temporary-key"_s);
    // Never a relative address that something could resolve elsewhere.
    EXPECT_TRUE(TavrineAPI::url(u"judge"_s, QUrl()).isEmpty());
    // The test main unsets the variable: the built-in origin is a reserved, unreachable one.
    const QUrl base = TavrineAPI::baseURL();
    EXPECT_EQ(base.scheme(), u"https"_s);
    EXPECT_TRUE(base.host().endsWith(u".invalid"_s));
    EXPECT_EQ(TavrineAPI::url(u"job"_s).toString(), base.toString() + u"/job"_s);
}
