// The line option `crlf`: a relaying host's CR LF and CR NUL are one Enter.
//
// A host that relays a telnet caller to the editor byte for byte, without
// speaking telnet itself, hands on the caller's Enter as the client sent
// it: CR LF or CR NUL. The editor takes the CR as Enter and would ring the
// bell for the LF. This stage drops a LF or a NUL that comes directly after
// a CR, however much later it comes: a relay that moves a byte at a time
// on a busy machine may deliver the two far apart, and a time window would
// ring the bell exactly then. Any other byte in between ends the pair.
//
// A caller whose terminal sends CR alone and who types Ctrl-J (LF) right
// after Enter loses that one LF. A LF has no command anywhere in the editor
// (a bell while editing, in prompts and in the quote window; ignored by
// questions), so only a bell is lost; a second LF arrives.
//
// Incoming bytes only: output passes unchanged.
#pragma once

#include <string>
#include <string_view>

#include "bytes/line_stage.hpp"

namespace vorlan::bytes {

class CrLfStage : public LineStage {
  public:
    void send(std::string_view bytes, std::string& out) override;
    void receive(std::string_view bytes, std::string& keys, std::string& answer) override;

  private:
    bool after_cr_ = false;  // the last byte was CR: a LF or NUL next is its tail
};

}  // namespace vorlan::bytes
