// The operator's words for why a port failed: every cause a transport can name has them in
// both languages with the port filled in, the permission fix names the group of the device's
// kind, and a link that names no cause gives the system's own words.
#include <gtest/gtest.h>

#include <cerrno>

#include "link/failure_cause.h"
#include "link/serial_link.h"

namespace mst {
namespace {

TEST(FailureCause, EveryNamedCauseIsWordedInBothLanguagesForEveryTransport)
{
    const FailureCause named[] = {FailureCause::DeviceMissing, FailureCause::PermissionDenied, FailureCause::InUse,
                                  FailureCause::NotReachable,  FailureCause::BadAddress,       FailureCause::NoAnswer,
                                  FailureCause::WrongAnswer,   FailureCause::Unplugged};
    for (PortKind kind : {PortKind::Serial, PortKind::Usb, PortKind::Tcp}) {
        for (FailureCause cause : named) {
            SCOPED_TRACE(std::string(portKindName(kind)) + " cause " + std::to_string(static_cast<int>(cause)));
            const std::string en = failureCauseText(cause, kind, "/dev/ttyX9", UiLanguage::English);
            const std::string ko = failureCauseText(cause, kind, "/dev/ttyX9", UiLanguage::Korean);
            EXPECT_FALSE(en.empty());
            EXPECT_FALSE(ko.empty());
            EXPECT_NE(en, ko);
            EXPECT_EQ(en.find('%'), std::string::npos) << en;
            EXPECT_EQ(ko.find('%'), std::string::npos) << ko;
        }
        EXPECT_EQ(failureCauseText(FailureCause::Unknown, kind, "/dev/ttyX9", UiLanguage::English), "");
    }
}

TEST(FailureCause, TheWordsFollowTheTransport)
{
    // A missing tty names its device; a missing USB printer its ids; a missing network printer
    // is one that cannot be reached at its address.
    EXPECT_EQ(failureCauseText(FailureCause::DeviceMissing, PortKind::Serial, "/dev/ttyUSB3", UiLanguage::English)
                  .rfind("The device /dev/ttyUSB3 does not exist.", 0),
              0u);
    // The mapping advice names the COM port that failed, and only a COM port has one.
    struct Named {
        const char* port;
        const char* advice; // empty: none
    } named[] = {
        {"COM3", " Check that COM3 is mapped to the right device (--map COM3=/dev/ttyUSB0)."},
        {"com7", " Check that com7 is mapped to the right device (--map com7=/dev/ttyUSB0)."},
        {"/dev/ttyUSB3", ""},
        {"", ""},
    };
    for (const Named& n : named) {
        const std::string text = failureCauseText(FailureCause::DeviceMissing, PortKind::Serial, "/dev/ttyUSB3",
                                                  UiLanguage::English, n.port);
        EXPECT_EQ(text, "The device /dev/ttyUSB3 does not exist. Check that the printer or its serial adapter is "
                        "plugged in." + std::string(n.advice))
            << n.port;
    }
    EXPECT_EQ(failureCauseText(FailureCause::PermissionDenied, PortKind::Serial, "/dev/ttyS2", UiLanguage::English,
                               "COM3")
                  .find("--map"),
              std::string::npos);
    EXPECT_NE(failureCauseText(FailureCause::DeviceMissing, PortKind::Usb, "USB", UiLanguage::English)
                  .find("12ee:9485 or 0525:a702"),
              std::string::npos);
    EXPECT_EQ(failureCauseText(FailureCause::DeviceMissing, PortKind::Tcp, "10.0.0.5:9100", UiLanguage::English),
              failureCauseText(FailureCause::NotReachable, PortKind::Tcp, "10.0.0.5:9100", UiLanguage::English));
    // Serial devices (ttyS, ttyUSB, rfcomm) belong to dialout, usblp nodes to lp.
    const std::string serial =
        failureCauseText(FailureCause::PermissionDenied, PortKind::Serial, "/dev/rfcomm0", UiLanguage::Korean);
    EXPECT_NE(serial.find("/dev/rfcomm0"), std::string::npos) << serial;
    EXPECT_NE(serial.find("usermod -aG dialout $USER"), std::string::npos) << serial;
    EXPECT_NE(serial.find("udev"), std::string::npos) << serial;
    const std::string usb = failureCauseText(FailureCause::PermissionDenied, PortKind::Usb, "USB", UiLanguage::English);
    EXPECT_NE(usb.find("usermod -aG lp $USER"), std::string::npos) << usb;
    EXPECT_NE(usb.find("udev"), std::string::npos) << usb;
}

TEST(FailureCause, ErrnoAndChallengeResultsMapToCauses)
{
    struct Row {
        int err;
        FailureCause cause;
    };
    const Row rows[] = {{ENOENT, FailureCause::DeviceMissing}, {ENODEV, FailureCause::DeviceMissing},
                        {ENXIO, FailureCause::DeviceMissing},  {EIO, FailureCause::DeviceMissing},
                        {EACCES, FailureCause::PermissionDenied}, {EPERM, FailureCause::PermissionDenied},
                        {EBUSY, FailureCause::InUse},          {EINVAL, FailureCause::Unknown}};
    for (const Row& r : rows) EXPECT_EQ(causeOfOpenError(r.err), r.cause) << r.err;
    EXPECT_EQ(causeOf(Verify::NoAnswer), FailureCause::NoAnswer);
    EXPECT_EQ(causeOf(Verify::WrongAnswer), FailureCause::WrongAnswer);
    EXPECT_EQ(causeOf(Verify::Ok), FailureCause::Unknown);
}

TEST(FailureCause, ALinkThatNamesNoCauseGivesItsOwnWords)
{
    // A baud rate the printers do not have: refused with the system's words, no cause.
    ManualClock clock;
    SerialLink link(clock, {1, 2, 3, 4, 5});
    SerialLineSettings s;
    s.device = "/dev/null";
    s.baud = 300;
    ASSERT_EQ(link.open(s), SerialOpen::Failed);
    EXPECT_EQ(link.lastCause(), FailureCause::Unknown);
    EXPECT_EQ(failureDetail(link, "/dev/null", UiLanguage::Korean), "baud rate 300 is not supported");
    link.close();
}

} // namespace
} // namespace mst
