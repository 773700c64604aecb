// The emulated serial driver and BIOS keyboard, and timed key input.
//
// Every driver operation goes through driver_call() with the register block,
// as on the PC: registers a function does not set keep their values, which
// the start-up calls rely on. (A run of screen output for the line alone
// is the one shortcut: port_send_run hands it over in one piece and leaves
// the registers as its calls byte by byte would.) Behind the registers sit
// the line, console and clock of seam::Backends. get_key() sleeps between
// its passes until input arrives or the first second in which a limit can
// have run out.
#include <cstdint>
#include <string>

#include "terminal/terminal.hpp"

namespace vorlan {

namespace {

// FOSSIL functions (INT 14h).
constexpr uint8_t FOSSIL_SET_RATE = 0x00;
constexpr uint8_t FOSSIL_RECEIVE = 0x02;
constexpr uint8_t FOSSIL_STATUS = 0x03;
constexpr uint8_t FOSSIL_INIT = 0x04;
constexpr uint8_t FOSSIL_SEND_NO_WAIT = 0x0B;
constexpr uint8_t FOSSIL_PEEK = 0x0C;
constexpr uint8_t FOSSIL_FLOW_CONTROL = 0x0F;
constexpr uint8_t FOSSIL_CTRL_C_CHECK = 0x10;
constexpr uint8_t FOSSIL_LOCAL_WRITE = 0x13;
constexpr uint8_t FOSSIL_WATCHDOG = 0x14;
// Our own extension: set the line to the rate in CX, in bit/s. Used only for
// a rate the parameter byte of function 00h cannot express.
constexpr uint8_t FOSSIL_SET_RATE_BPS = 0x80;

// BIOS keyboard functions (INT 16h).
constexpr uint8_t BIOS_READ_KEY = 0x00;
constexpr uint8_t BIOS_KEY_WAITING = 0x01;

constexpr uint16_t FOSSIL_PRESENT = 0x1954;
constexpr uint16_t NOTHING_WAITING = 0xFFFF;

// Status word of function 03h: AH line status (transmitter empty, holding
// register empty, data ready), AL modem status (bit 7 carrier, bit 3 set).
uint16_t line_status(seam::Line& line) {
    uint16_t ah = 0x60;
    if (line.peek() >= 0) ah |= 0x01;
    uint16_t al = 0x08;
    if (line.carrier()) al |= 0x80;
    return static_cast<uint16_t>((ah << 8) | al);
}

uint32_t rate_from_code(uint8_t parameter) {
    static constexpr uint32_t rates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
    return rates[parameter >> 5];
}

}  // namespace

void Terminal::driver_call(Service service) {
    seam::Line& line = backends_.line;
    seam::Console& console = backends_.console;
    if (service == Service::keyboard) {
        switch (regs.ah()) {
            case BIOS_READ_KEY:
                regs.ax = static_cast<uint16_t>(console.read_key());
                break;
            case BIOS_KEY_WAITING: {
                int word = console.peek_key();
                regs.zero = word < 0;
                if (word >= 0) regs.ax = static_cast<uint16_t>(word);
                break;
            }
            default:
                break;
        }
        return;
    }
    switch (regs.ah()) {
        case FOSSIL_SET_RATE:
            line.set_rate(rate_from_code(regs.al()));
            regs.ax = line_status(line);
            break;
        case FOSSIL_SET_RATE_BPS:
            line.set_rate(regs.cx);
            regs.ax = line_status(line);
            break;
        case FOSSIL_RECEIVE: {
            int byte = line.receive();
            regs.ax = byte < 0 ? 0x8000 : static_cast<uint16_t>(byte);
            break;
        }
        case FOSSIL_STATUS:
            regs.ax = line_status(line);
            break;
        case FOSSIL_INIT:
            if (line.open(static_cast<unsigned>(regs.dx) + 1)) {
                regs.ax = FOSSIL_PRESENT;
                regs.bx = 0x051B;  // revision 5, highest function 1Bh
            }
            break;
        case FOSSIL_SEND_NO_WAIT:
            regs.ax = line.send(regs.al()) ? 1 : 0;
            break;
        case FOSSIL_PEEK: {
            int byte = line.peek();
            regs.ax = byte < 0 ? NOTHING_WAITING : static_cast<uint16_t>(byte);
            break;
        }
        case FOSSIL_FLOW_CONTROL:
        case FOSSIL_WATCHDOG:
            break;
        case FOSSIL_CTRL_C_CHECK:
            regs.ax = 0;  // no Ctrl-C or Ctrl-K seen
            break;
        case FOSSIL_LOCAL_WRITE:
            console.write(regs.al());
            break;
        default:
            break;
    }
}

void Terminal::port_init(uint8_t port) {
    regs.set_ah(FOSSIL_INIT);
    regs.dx = static_cast<uint16_t>(port - 1);
    driver_call(Service::fossil);
    if (regs.ax != FOSSIL_PRESENT) {
        backends_.diagnostics.write("\n\aExternal communications FOSSIL driver not responding!");
        // The sysop's own line after it: which setting was wrong, and how.
        const std::string why = backends_.line.why_not();
        if (!why.empty()) backends_.diagnostics.write(("\nvorlan: " + why + "\n").c_str());
        end_process(1, Ending::no_line);
    }
    regs.set_ah(FOSSIL_FLOW_CONTROL);
    regs.set_al(0x00);
    driver_call(Service::fossil);
    regs.set_ah(FOSSIL_CTRL_C_CHECK);
    regs.set_al(0x00);
    driver_call(Service::fossil);
    regs.set_ah(FOSSIL_WATCHDOG);
    regs.set_al(0x00);
    driver_call(Service::fossil);
    port_send(port, 0x0D);
}

void Terminal::port_set_rate(uint8_t port, uint16_t rate) {
    struct RateParameter {
        uint16_t rate;
        uint8_t parameter;
    };
    static constexpr RateParameter table[] = {
        {300, 0x43},  {1200, 0x83},  {2400, 0xA3},  {4800, 0xC3},
        {9600, 0xE3}, {19200, 0x03}, {38400, 0x23},
    };
    regs.dx = static_cast<uint16_t>(port - 1);
    for (const RateParameter& entry : table) {
        if (entry.rate == rate) {
            regs.set_ah(FOSSIL_SET_RATE);
            regs.set_al(entry.parameter);
            driver_call(Service::fossil);
            return;
        }
    }
    // Any other rate is passed on as it is; the line keeps its speed when
    // the device cannot run at it.
    regs.set_ah(FOSSIL_SET_RATE_BPS);
    regs.cx = rate;
    driver_call(Service::fossil);
}

uint16_t Terminal::port_receive(uint8_t port) {
    regs.set_ah(FOSSIL_RECEIVE);
    regs.dx = static_cast<uint16_t>(port - 1);
    driver_call(Service::fossil);
    return regs.al();
}

void Terminal::port_send(uint8_t port, uint8_t byte) {
    regs.set_ah(FOSSIL_SEND_NO_WAIT);
    regs.dx = static_cast<uint16_t>(port - 1);
    regs.set_al(byte);
    driver_call(Service::fossil);
}

void Terminal::port_send_run(uint8_t port, const char* bytes, size_t n) {
    // What function 0Bh does for each byte, without a call for each: the
    // line takes or drops them as it would one by one, and the registers
    // are left as the last byte's call leaves them.
    const bool taken = backends_.line.send_run(reinterpret_cast<const uint8_t*>(bytes), n);
    regs.dx = static_cast<uint16_t>(port - 1);
    regs.ax = taken ? 1 : 0;
}

uint16_t Terminal::port_carrier(uint8_t port) {
    regs.set_ah(FOSSIL_STATUS);
    regs.dx = static_cast<uint16_t>(port - 1);
    driver_call(Service::fossil);
    return (regs.al() & 0x80) ? 1 : 0;
}

void Terminal::local_write(uint8_t ch) {
    regs.set_ah(FOSSIL_LOCAL_WRITE);
    regs.set_al(ch);
    driver_call(Service::fossil);
}

KeyCode Terminal::local_read_key() {
    regs.set_ah(BIOS_READ_KEY);
    driver_call(Service::keyboard);
    if (regs.al() != 0) return regs.al();
    return extended_key(regs.ah());
}

uint16_t Terminal::local_key_waiting() {
    // Tests the keyboard directly: the register block is left alone.
    int word = backends_.console.peek_key();
    return word < 0 ? 0 : static_cast<uint16_t>(word);
}

int Terminal::key_ready() {
    if (settings.remote) {
        // A waiting byte 0 reads as "nothing waiting"; take it out of the
        // way so that the bytes behind it are not held up.
        regs.set_ah(FOSSIL_PEEK);
        regs.dx = static_cast<uint16_t>(settings.port - 1);
        driver_call(Service::fossil);
        if (regs.ax == 0x0000) {
            // A key option's NUL opens a pair: an extended key waits.
            if (backends_.line.key_pairs()) return 1;
            port_receive(settings.port);
            return 0;
        }
        return regs.ax == NOTHING_WAITING ? 0 : regs.al();
    }
    int word = backends_.console.peek_key();
    if (word == 0) {
        local_read_key();  // a key word of 0: dropped for the same reason
        return 0;
    }
    return word < 0 ? 0 : word;
}

KeyCode Terminal::waiting_key() {
    const int ready = key_ready();
    if (ready == 0) return 0;
    if (settings.remote) return regs.ax == 0x0000 ? extended_key(0) : static_cast<KeyCode>(ready);
    if ((ready & 0xFF) != 0) return static_cast<KeyCode>(ready & 0xFF);
    return extended_key(static_cast<uint8_t>(ready >> 8));
}

void Terminal::check_local_abort() {
    if (local_read_key() == KEY_ALT_K) end_process(2, Ending::sysop_abort);
}

int16_t Terminal::told_rows() {
    // The sysop's height first, then the caller's own live report, then
    // the height the host passed: a host may pass what it stored for the
    // caller, which the terminal's own report is truer than.
    int rows = backends_.settings.rows;
    if (rows <= 0) {
        rows = settings.remote ? backends_.line.caller_rows() : backends_.console.terminal_rows();
    }
    if (rows <= 0) rows = backends_.settings.host_rows;
    if (rows <= 0) return SCREEN_ROWS;
    if (rows < MIN_SCREEN_ROWS) return MIN_SCREEN_ROWS;
    if (rows > MAX_SCREEN_ROWS) return MAX_SCREEN_ROWS;
    return static_cast<int16_t>(rows);
}

void Terminal::follow_screen_size() {
    const int16_t rows = told_rows();
    if (rows == rows_ && rows_told_) {
        decide_scrolling();  // the same height may have come from elsewhere
        return;
    }
    const bool changed = rows != rows_;
    rows_ = rows;
    rows_told_ = true;
    backends_.line.screen_rows(rows_);
    backends_.console.screen_rows(rows_);
    decide_scrolling();
    if (!changed) return;
    if (state.row > rows_) state.row = rows_;
    if (screen_owner_ != nullptr) screen_owner_->repaint();
}

KeyCode Terminal::take_key() {
    if (settings.remote) {
        const auto byte = static_cast<uint8_t>(port_receive(settings.port) & 0xFF);
        // NUL and a scan code: a caller's key the line's key option decoded
        // (an arrow, Home, End...), as the local keyboard's key.
        if (byte == 0 && backends_.line.key_pairs())
            return extended_key(static_cast<uint8_t>(port_receive(settings.port)));
        return byte;
    }
    return local_read_key();
}

KeyCode Terminal::get_key() {
    const int32_t entry = clock_now();
    // With VORLAN_WARN a warning goes up that long before an allowance ends:
    // once a wait for inactivity (when the allowance is longer), once a call
    // for its time. The wait wakes for it once and sleeps on. The warning is
    // no part of the keys: the key that takes it back is the key this wait
    // was waiting for, and does what it always does.
    const int32_t warn = limit_warning_ != nullptr ? backends_.settings.warn_seconds : 0;
    const bool idle_warnings = warn > 0 && settings.idle_allowed > warn;
    bool idle_warned = !idle_warnings;
    for (;;) {
        follow_screen_size();
        // Each is told once: both are asked, whoever repaints.
        const bool console_lost = backends_.console.screen_lost();
        const bool line_lost = settings.remote != 0 && backends_.line.screen_lost();
        if ((console_lost || line_lost) && screen_owner_ != nullptr) screen_owner_->repaint();
        if (key_ready()) {
            if (warning_up_) {
                warning_up_ = false;
                limit_warning_->take_back();
            }
            break;
        }
        if (settings.remote && local_key_waiting()) {
            check_local_abort();
        } else if (settings.remote && backends_.console.peek_key() == 0) {
            local_read_key();  // a key word of 0 reads as none; it must not hide an Alt-K
        }
        const int32_t now = clock_now();
        const auto idle =
            static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(entry));
        const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) -
                                                  static_cast<uint32_t>(settings.call_start));
        if (idle > settings.idle_allowed) end_process(2, Ending::inactivity);
        if (elapsed > settings.time_allowed) end_process(2, Ending::call_time);
        if (settings.remote && port_carrier(settings.port) == 0)
            end_process(2, Ending::caller_gone);
        // Sleep until input, a hang-up, or the first second in which one of
        // the two allowances can have run out.
        const int64_t idle_end = int64_t{entry} + settings.idle_allowed + 1;
        const int64_t call_end = int64_t{settings.call_start} + settings.time_allowed + 1;
        int64_t deadline = idle_end < call_end ? idle_end : call_end;
        if (warn > 0) {
            if (!idle_warned && now >= idle_end - warn) {
                idle_warned = true;
                warning_up_ = true;
                limit_warning_->show(LimitWarning::Limit::inactivity,
                                     static_cast<int32_t>(idle_end - now));
            } else if (!time_warned_ && now >= call_end - warn) {
                time_warned_ = true;
                warning_up_ = true;
                limit_warning_->show(LimitWarning::Limit::call_time,
                                     static_cast<int32_t>(call_end - now));
            }
            if (!idle_warned && idle_end - warn < deadline) deadline = idle_end - warn;
            if (!time_warned_ && call_end - warn < deadline) deadline = call_end - warn;
        }
        if (deadline >= seam::Waiter::NO_DEADLINE) deadline = seam::Waiter::NO_DEADLINE;
        if (deadline <= now) deadline = int64_t{now} + 1;
        backends_.waiter.wait(static_cast<int32_t>(deadline));
    }
    return take_key();
}

void Terminal::discard_typed_ahead() {
    for (;;) {
        if (key_ready()) {
            take_key();
            continue;
        }
        // key_ready() drops a lone NUL: the bytes behind it go too.
        const bool more =
            settings.remote ? backends_.line.peek() >= 0 : backends_.console.peek_key() >= 0;
        if (!more) return;
    }
}

KeyCode Terminal::decode_escape() {
    if ((get_key() & 0xFF) != '[') return KEY_ESC;
    switch (get_key() & 0xFF) {
        case 'A':
            return CTRL_E;
        case 'B':
            return CTRL_X;
        case 'C':
            return CTRL_D;
        case 'D':
            return CTRL_S;
        default:
            return 0;
    }
}

}  // namespace vorlan
