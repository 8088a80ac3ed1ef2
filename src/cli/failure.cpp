/*
 * Turns a failure into an exit code and either prints it or keeps it for a caller that sums up
 * several. reportFailure() first lets the lost-printer check replace the failure, then stores it
 * if a capture is active, and prints it otherwise. The check and the capture are one each for the
 * whole process, so a second FailureCapture would clear the first one's failure and end its
 * capture.
 */
#include "cli/failure.h"

#include "cli/json_output.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace mst::cli {
namespace {

// A static inside the function is built on first use, whatever the order of initialization across
// files.
std::function<std::optional<LostPrinter>()>& lostPrinterCheck()
{
    static std::function<std::optional<LostPrinter>()> check;
    return check;
}

struct CaptureState {
    bool active = false;
    std::optional<Failure> failure;
};

CaptureState& capture()
{
    static CaptureState state;
    return state;
}

} // namespace

FailureCapture::FailureCapture()
{
    capture().active = true;
    capture().failure.reset();
}

FailureCapture::~FailureCapture()
{
    capture().active = false;
    capture().failure.reset();
}

std::optional<Failure> FailureCapture::take()
{
    std::optional<Failure> f = std::move(capture().failure);
    // A moved-from optional still holds a value, so without the reset a second take() would return
    // an emptied failure.
    capture().failure.reset();
    return f;
}

void setLostPrinterCheck(std::function<std::optional<LostPrinter>()> check) { lostPrinterCheck() = std::move(check); }

ExitCode reportFailure(bool json, ExitCode code, std::string_view message, std::string_view detail)
{
    std::optional<LostPrinter> lost;
    if ((code == ExitCode::Challenge || code == ExitCode::NoResponse || code == ExitCode::BadReply) && lostPrinterCheck())
        lost = lostPrinterCheck()();
    if (lost) {
        code = ExitCode::OpenFailed;
        // The views now point into `lost`, which therefore lives until the function returns.
        message = lost->message;
        detail = lost->detail;
    }
    if (capture().active) {
        capture().failure = Failure{code, std::string(message), std::string(detail)};
        return code;
    }
    if (json) {
        nlohmann::ordered_json j;
        j["error"] = std::string(message);
        j["detail"] = std::string(detail);
        j["code"] = static_cast<int>(code);
        printJson(j);
    } else {
        // A string_view need not end in a zero byte, so the length is passed.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
        if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    std::fflush(stdout);
    return code;
}

} // namespace mst::cli
