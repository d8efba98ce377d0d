#include "console/mouse_reports.h"

#include "console/mouse_driver.h"
#include "console/mouse_events.h"

namespace havrel::console::mouse_reports {
namespace {

constexpr int MotionFlag = 32;
constexpr int WheelOrExtraButtons = 64 | 128;
constexpr int X10Released = 3;
// Longer than any real report ("65535;65535;65535M" is 18), so a stream that
// never ends a report cannot hold the input forever.
constexpr int MaxSgrBytes = 24;
// Numbers past this are saturated: far beyond any terminal, and no overflow.
constexpr int MaxSgrValue = 99999;
constexpr int AllButtons = ButtonLeft | ButtonMiddle | ButtonRight;

// The report's button bits 0-1 as a driver bit.
constexpr int DriverBits[3] = {ButtonLeft, ButtonMiddle, ButtonRight};

Progress feedX10(ReportReader& r, std::uint8_t byte) {
    // Every byte value is a possible coordinate; each is 32 + value.
    r.values[r.count] = byte - 32;
    ++r.count;
    return r.count == 3 ? Progress::Done : Progress::More;
}

Progress feedSgr(ReportReader& r, std::uint8_t byte) {
    if (++r.count > MaxSgrBytes) return Progress::Invalid;
    if (byte >= '0' && byte <= '9') {
        int& value = r.values[r.field];
        value = value * 10 + (byte - '0');
        if (value > MaxSgrValue) value = MaxSgrValue;
        r.digits = true;
        return Progress::More;
    }
    if (!r.digits) return Progress::Invalid;  // an empty number
    if (byte == ';' && r.field < 2) {
        ++r.field;
        r.digits = false;
        return Progress::More;
    }
    if ((byte == 'M' || byte == 'm') && r.field == 2) {
        r.release = byte == 'm';
        return Progress::Done;
    }
    return Progress::Invalid;
}

}  // namespace

void startReport(ReportReader& reader, Encoding encoding) {
    reader = {};
    reader.encoding = encoding;
}

Progress feedReport(ReportReader& reader, std::uint8_t byte) {
    return reader.encoding == Encoding::X10 ? feedX10(reader, byte) : feedSgr(reader, byte);
}

MouseReport decodeReport(const ReportReader& reader) {
    MouseReport report;
    int code = reader.values[0];
    report.column = reader.values[1] - 1;
    report.row = reader.values[2] - 1;
    if (code < 0 || (code & (MotionFlag | WheelOrExtraButtons))) return report;  // position only
    int button = code & 3;
    bool release = reader.encoding == Encoding::X10 ? button == X10Released : reader.release;
    if (release) {
        // X10 does not say which button went up; SGR does.
        report.released = button == X10Released ? AllButtons : DriverBits[button];
    } else if (button != X10Released) {
        report.pressed = DriverBits[button];
    }
    return report;
}

void deliverReport(const ReportReader& reader, bool formShown) {
    MouseReport report = decodeReport(reader);
    mouse_events::report(report.column, report.row, formShown ? report.pressed : 0, report.released);
}

}  // namespace havrel::console::mouse_reports
