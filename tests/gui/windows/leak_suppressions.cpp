// Fontconfig, which Qt uses to find fonts, keeps caches it never frees: in the sanitizer build
// only those are not reported as leaks. Everything else is still checked.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
