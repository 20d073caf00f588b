#pragma once
// An engine object that scripts may be handed by pointer (a page, an
// element, the book engine). A script may keep such a value as long as it
// likes, in a global or a table, well past the object's life: each value
// names the object by a ticket, and the object's end takes its ticket
// back, so that from then on every script value naming it fails cleanly
// (a Lua error naming the script) instead of reaching freed memory.
//
// The ticket is given when the object is first handed to a script; an
// object never handed over costs nothing more at its end.
#include <cstdint>

namespace lua_tinker {

class engine_object {
public:
  engine_object() = default;
  // A copy is another object, with no ticket of its own yet.
  engine_object(const engine_object&) noexcept {}
  engine_object& operator=(const engine_object&) noexcept { return *this; }

  // The ticket of this object, given on the first call.
  std::uint64_t script_ticket() const;

protected:
  ~engine_object();

private:
  mutable std::uint64_t m_scriptTicket = 0;
};

// Whether the object a script value names by `ticket` is still there. 0,
// the ticket of a value that owns its object, always is.
bool ticket_alive(std::uint64_t ticket);

}  // namespace lua_tinker
