#pragma once
// Fields a scene fills in when it builds a component ("wired" fields). One that a component
// needs and finds empty is a programming error in the scene: debug builds stop there, naming
// the component's method and the field; release builds keep the quiet guard and skip the work.
//
//     if (KR_WIRED(LeveGameUI)) LeveGameUI->color = P;

namespace kr {

// Prints "wiring fault: <where> needs `<field>`, which the scene left empty" and aborts.
[[noreturn]] void wiringFault(const char* where, const char* field);

}  // namespace kr

#ifdef NDEBUG
#define KR_WIRED(field) static_cast<bool>(field)
#else
#define KR_WIRED(field) \
    (static_cast<bool>(field) || (::kr::wiringFault(__PRETTY_FUNCTION__, #field), false))
#endif
