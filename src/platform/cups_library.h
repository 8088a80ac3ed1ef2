#pragma once
// libcups, loaded the first time a printer queue is listed rather than when a program starts:
// the library brings some thirty others with it (TLS, Kerberos, D-Bus, Avahi), whose loading
// and start-up code would otherwise be paid by every mst command, most of which never ask the
// scheduler anything.
#include <cups/cups.h>

#include <string>

namespace mst {

// The libcups functions the queue listing uses, with libcups's own signatures.
struct CupsLibrary {
    decltype(&::cupsServer) cupsServer = nullptr;
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2 = nullptr;
    decltype(&::httpConnect2) httpConnect2 = nullptr;
    decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
    decltype(&::httpClose) httpClose = nullptr;
    decltype(&::ippNewRequest) ippNewRequest = nullptr;
    decltype(&::ippAddStrings) ippAddStrings = nullptr;
    decltype(&::cupsDoRequest) cupsDoRequest = nullptr;
    decltype(&::cupsLastErrorString) cupsLastErrorString = nullptr;
    decltype(&::ippDelete) ippDelete = nullptr;
    decltype(&::ippGetStatusCode) ippGetStatusCode = nullptr;
    decltype(&::ippErrorString) ippErrorString = nullptr;
    decltype(&::ippFirstAttribute) ippFirstAttribute = nullptr;
    decltype(&::ippNextAttribute) ippNextAttribute = nullptr;
    decltype(&::ippGetName) ippGetName = nullptr;
    decltype(&::ippGetGroupTag) ippGetGroupTag = nullptr;
    decltype(&::ippGetValueTag) ippGetValueTag = nullptr;
    decltype(&::ippGetCount) ippGetCount = nullptr;
    decltype(&::ippGetString) ippGetString = nullptr;
    decltype(&::ippGetInteger) ippGetInteger = nullptr;
};

// libcups's functions, loaded once for the whole process; nullptr when the library or one of
// its functions is missing, with the loader's reason in `why`.
const CupsLibrary* cupsLibrary(std::string& why);

} // namespace mst
