// Drafts: what the caller typed, kept when the call ends without a save that
// the caller did not choose (the line gone, a hang-up signal, an allowance
// run out, the sysop's Alt-K), as VORLAN_DRAFTS says: in the exchange file
// in its saved form (for a host that keeps a draft itself), or in the draft
// store for the same caller's next call, where it is offered back.
//
// Three wrong sysop passwords keep nothing: that ending is a refusal, not a
// lost call. A save and an abandon remove the caller's draft from the store,
// unless the caller left it standing at the offer.
//
// The offer asks once the screen is up, and only a key pressed after the
// question showed answers it: y or Y takes the draft back, n or N removes
// it, any other key starts an empty message and leaves the draft for the
// next call (a draft this call keeps takes its place: one draft a caller).
#pragma once

#include "message/message.hpp"
#include "seam/backends.hpp"

namespace vorlan {

class DraftKeeper : public seam::EndingHook {
  public:
    DraftKeeper(Workspace& ws, seam::Backends& backends) : ws_(ws), backends_(backends) {}

    bool before_end(int code) override;
    // Start-up, once the screen is up: the caller's draft from the store,
    // offered on row 1; taken back, it becomes the message.
    void offer();

  private:
    Workspace& ws_;
    seam::Backends& backends_;
    bool left_standing_ = false;  // the offer's answer was neither yes nor no
};

}  // namespace vorlan
