#ifndef KORVEL_UPDATER_TESTS_SANITIZER_H
#define KORVEL_UPDATER_TESTS_SANITIZER_H

// True in a build with AddressSanitizer: its shadow memory and quarantine
// make memory limits and resident-size figures meaningless, and it ends the
// process on a failed allocation instead of throwing.
#if defined(__SANITIZE_ADDRESS__)
#define KORVEL_TESTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEL_TESTS_ASAN 1
#endif
#endif

inline bool underAddressSanitizer()
{
#ifdef KORVEL_TESTS_ASAN
    return true;
#else
    return false;
#endif
}

#endif
