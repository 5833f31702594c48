/*
 * Empties the session's pointer first, so a room lacking a seat or a match is destroyed in Take.
 */
#include "online/online_room.hpp"

#include "platform/app.hpp"

namespace pk {

OnlineRoom& OnlineRoom::Of(App& app) { return app.Session<OnlineRoom>(); }

std::unique_ptr<RoomClient> OnlineRoom::Take() {
  std::unique_ptr<RoomClient> taken = std::move(room);
  if (taken && (!taken->seated() || !taken->match())) taken.reset();
  return taken;
}

}  // namespace pk
