/*
 * Gamecast requests of the lobby ('gcse', 'gcsu', 'gcun', 'gcno') go through
 * LobbyApiRequestCB like every other request; this header names what their
 * callers and pelld share: the search kinds and the most games one search
 * announces.
 */
#ifndef PELLNET_GAMECASTAPI_H
#define PELLNET_GAMECASTAPI_H

/* The most '+gam' messages that follow one 'gcse' answer. */
#define LOBBYAPI_GAME_MAX_SEARCH_COUNT 100

/* The TYPE of a 'gcse' request. */
#define GAMECAST_SEARCH_RANKING 0
#define GAMECAST_SEARCH_RECENT_OPPONENTS 1
#define GAMECAST_SEARCH_USER_RECORD 2

#endif
