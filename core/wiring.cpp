/*
 * Reports a missing wired field on stderr by method and field name, then aborts.
 */
#include "core/wiring.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kr {

void wiringFault(const char* where, const char* field) {
    // "void kr::GameManager::UpdateLevelText()" reads better as "kr::GameManager::UpdateLevelText".
    std::string w = where;
    // The parameter list is cut first, since a space inside it, as in "die(const Contact&)", would
    // otherwise be the last one found below.
    if (size_t paren = w.find('('); paren != std::string::npos) w.erase(paren);
    if (size_t space = w.rfind(' '); space != std::string::npos) w.erase(0, space + 1);
    std::fprintf(stderr, "wiring fault: %s needs `%s`, which the scene left empty\n", w.c_str(),
                 field);
    std::abort();
}

}  // namespace kr
