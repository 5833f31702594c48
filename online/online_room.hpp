#pragma once
// The online room of this run of the game, kept between scenes (App::Session): how a match
// against a friend far away starts.
//
//   OnlineRoom& online = OnlineRoom::Of(app());
//   online.room = std::make_unique<RoomClient>(app().backend(), app().backend().PlayServerUrl());
//   online.room->Open(wire::FirstMove::Random);   // or Join(code)
//   ... once a frame, online.room->Update(app().Time()), until it holds its match (and, to
//   start with the friend there, friendJoined()) ...
//   ChangeScene(app(), MAIN_SCENE);
//
// "MainScene" takes the room as it is built (OnlineRoom::Take): a room that holds a seat and its
// match makes that match one against the friend (FriendSide), and the room goes with the scene.
// Without one the scene plays on this screen, against a person or the CPU, as the match options
// say. The room's token stays inside the RoomClient.

#include <memory>

#include "online/room_client.hpp"

namespace pk {

class App;

struct OnlineRoom {
  std::unique_ptr<RoomClient> room;
  // The page's own room link (`?room=CODE`) has been followed: the title does it once a run.
  bool linkFollowed = false;

  static OnlineRoom& Of(App& app);
  // The room when it holds a seat and its match (it leaves the session); otherwise none, and
  // whatever was there is dropped.
  std::unique_ptr<RoomClient> Take();
};

}  // namespace pk
