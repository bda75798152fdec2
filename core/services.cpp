/*
 * Keeps the ordered parameters of an analytics event and converts between UTC seconds and the
 * stored date text. Parameters are searched in sequence, by adding and finding alike. Parsed text
 * passes through the same range checks as separately given fields.
 */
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

// The pointer goes into the vector, so a later add can leave it dangling.
const AnalyticsValue* AnalyticsParams::find(const std::string& key) const {
    for (auto& item : items_)
        if (item.first == key) return &item.second;
    return nullptr;
}

std::string formatDateTime(std::time_t utc) {
    std::tm tm{};
    gmtime_r(&utc, &tm);
    char buf[64];
    // tm counts months from 0 and years from 1900, hence the offsets, undone in utcFromFields.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<std::time_t> parseDateTime(const std::string& text) {
    int mo, d, y, h, mi, s;
    char tail;
    // The seventh conversion catches leftovers: any character after the seconds makes the count 7,
    // and the text is refused.
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &mo, &d, &y, &h, &mi, &s, &tail) != 6)
        return std::nullopt;
    return utcFromFields(y, mo, d, h, mi, s);
}

std::optional<std::time_t> utcFromFields(int year, int month, int day, int hour, int minute,
                                         int second) {
    // Second 60 is allowed for leap seconds; timegm carries it into the next minute. Years from
    // 1970 keep the result from being negative.
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970 || year > 9999 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

}  // namespace kr
