#pragma once
// A room's link: the page's own address with `?room=CODE`, which a friend opens to join.

#include <string>
#include <string_view>

namespace pk {

// The code a page's address carries in its `room` query value, in upper case: the characters
// of the room-code alphabet it starts with, at most six (a link cut short gives what it has,
// for the keypad to finish). Empty when the address has no such value.
std::string RoomCodeInAddress(std::string_view address);

// The link to send a friend: the page's address, its query and fragment left off, with
// `?room=CODE`; a desktop, which is no page, links the page its play server serves (ws:// to
// http://, wss:// to https://, at the server's root). Empty when neither address is known.
std::string RoomLink(std::string_view pageAddress, std::string_view playServer,
                     std::string_view code);

// A link as lines of at most `lineLength` characters where it can be: the typesetter takes a
// link for one word, so it is broken here, after a slash or before its `?room=`.
std::string LinkLines(std::string_view link, std::size_t lineLength);

}  // namespace pk
