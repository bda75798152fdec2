#include "core/services.h"

#include <cstdio>

namespace kr {

AnalyticsParams& AnalyticsParams::add(const std::string& key, AnalyticsValue value) {
    for (auto& item : items_) {
        if (item.first == key) {
            item.second = std::move(value);
            return *this;
        }
    }
    items_.emplace_back(key, std::move(value));
    return *this;
}

const AnalyticsValue* AnalyticsParams::find(const std::string& key) const {
    for (auto& item : items_)
        if (item.first == key) return &item.second;
    return nullptr;
}

std::string formatDateTime(std::time_t utc) {
    std::tm tm{};
    gmtime_r(&utc, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<std::time_t> parseDateTime(const std::string& text) {
    int mo, d, y, h, mi, s;
    char tail;
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &mo, &d, &y, &h, &mi, &s, &tail) != 6)
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1970 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

}  // namespace kr
