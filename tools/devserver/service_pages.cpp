/*
 * Serves fixed HTML pages built from a compile-time table of five services. installServicePages
 * registers one GET per table path on the request router, and installOverview adds a single
 * "/service" page on the website router that lists every entry. Pages are built anew on each
 * request from the table through page(), which wraps a body in the shared HTML shell.
 */
#include "service_pages.h"

#include <array>

#include "http_reply.h"

namespace orvek::devserver {

namespace {

struct Service {
    const char* path;
    const char* title;
    const char* description;
};

// Table order sets the order of the overview list, and each path becomes a route on the request
// router.
constexpr std::array<Service, 5> kServices{{
    {"/1", "Заправка картриджей", "Заправка и восстановление картриджей с гарантией."},
    {"/2", "Локальные сети", "Проектирование, монтаж и настройка сетей."},
    {"/3", "Видеонаблюдение", "Системы видеонаблюдения для дома и бизнеса."},
    {"/4", "Ремонт компьютеров", "Диагностика и ремонт компьютеров, ноутбуков и оргтехники."},
    {"/5", "Компьютеры и комплектующие", "Продажа и подбор техники под задачи клиента."},
}};

// title and body are inserted as given; every caller passes text from kServices only.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           title + " — ORVEK</title>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

std::string servicePage(const Service& service) {
    return page(service.title, "<h1>" + std::string(service.title) + "</h1>\n<p>" +
                                   service.description +
                                   "</p>\n<p>Оставьте заявку в приложении ORVEK Service.</p>\n");
}

std::string overviewPage() {
    std::string list;
    for (const Service& service : kServices) {
        list += "<li><strong>" + std::string(service.title) + "</strong>: " + service.description +
                "</li>\n";
    }
    return page("Сервис",
                "<h1>ORVEK. Сервисное обслуживание организаций и компьютерной техники.</h1>\n"
                "<ul>\n" +
                    list + "</ul>\n");
}

}  // namespace

void ServicePages::installServicePages(Router& requestRouter) {
    for (const Service& service : kServices) {
        // The lambda holds a reference to an element of the static table, which lives for the
        // whole program, so the reference is still valid when a request arrives.
        requestRouter.get(service.path,
                          [&service](const httplib::Request&, httplib::Response& response) {
                              replyHtml(response, servicePage(service));
                          });
    }
}

// Only one path is registered, on the router passed in; the per-service pages are not added here.
void ServicePages::installOverview(Router& websiteRouter) {
    websiteRouter.get("/service", [](const httplib::Request&, httplib::Response& response) {
        replyHtml(response, overviewPage());
    });
}

}  // namespace orvek::devserver
