/*
 * Checks the pages a browser opens without a token and the reverse-geocoding endpoint the client
 * queries. Service pages 1 to 5 come from the request server and the overview from the website
 * server, with each service title on both.
 */
#include "devserver_fixture.h"

namespace orvek::test {
namespace {

using nlohmann::json;

class PublicPagesTest : public DevServerTest {};

TEST_F(PublicPagesTest, ServicePagesAndTheOverviewAreHtml) {
    const std::vector<std::pair<std::string, std::string>> pages{
        {"/1", "Заправка картриджей"},
        {"/2", "Локальные сети"},
        {"/3", "Видеонаблюдение"},
        {"/4", "Ремонт компьютеров"},
        {"/5", "Компьютеры и комплектующие"},
    };
    const auto overview = website()->Get("/service");
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->status, 200);
    for (const auto& [path, title] : pages) {
        const auto page = requestServer()->Get(path);  // opened by a browser: no token
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->status, 200) << path;
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(page->body.find("<h1>" + title + "</h1>"), std::string::npos) << path;
        EXPECT_NE(overview->body.find(title), std::string::npos) << title;
    }
    // Only pages 1 to 5 exist, and the overview is served on the website port, not the request
    // port.
    EXPECT_EQ(requestServer()->Get("/6")->status, 404);
    EXPECT_EQ(requestServer()->Get("/service")->status, 404);
}

TEST_F(PublicPagesTest, ReverseLookupAnswersInNominatimsShape) {
    // The query as the client sends it; lat and lon must come back as the same text.
    const httplib::Params query{{"format", "jsonv2"},   {"lat", "43.2380000"},
                                {"lon", "-76.9450000"}, {"accept-language", "ru"},
                                {"zoom", "18"},         {"addressdetails", "1"}};
    const auto reply =
        requestServer()->Get("/reverse", query, {{"User-Agent", "ORVEK-Service-Windows/1.0"}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    const json place = json::parse(reply->body);
    EXPECT_EQ(place["lat"], "43.2380000");
    EXPECT_EQ(place["lon"], "-76.9450000");
    EXPECT_FALSE(place["display_name"].get<std::string>().empty());

    // Each pair replaces one member: a latitude that is not a number, one beyond 90, an empty
    // longitude, and a format other than jsonv2; each must give 400 with error.code 400 in the
    // JSON body.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"lat", "north"}, {"lat", "91"}, {"lon", ""}, {"format", "xml"}}) {
        httplib::Params bad = query;
        // Params is a multimap, so the old value is erased first; emplace alone would send both
        // values.
        bad.erase(key);
        bad.emplace(key, value);
        const auto refused = requestServer()->Get("/reverse", bad, {});
        EXPECT_EQ(refused->status, 400) << key << "=" << value;
        EXPECT_EQ(json::parse(refused->body)["error"]["code"], 400);
    }
}

}  // namespace
}  // namespace orvek::test
