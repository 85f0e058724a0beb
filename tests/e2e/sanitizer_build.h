// Whether this build runs under AddressSanitizer. The end-to-end tests and the executable they
// run are built with the same flags, so this tells what the executable does too.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitizer_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitizer_build = true;
#else
inline constexpr bool sanitizer_build = false;
#endif
#else
inline constexpr bool sanitizer_build = false;
#endif
