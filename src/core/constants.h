// Values this system chooses for itself: markers, keys and defaults that no
// file format or peer fixes. One place, so that readers and writers agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zk::constants {

// The game version and the texts built from it.
inline constexpr std::u16string_view kVersion = u"1.0.1.8";
inline constexpr std::u16string_view kAppTitle = u"Zentrik Dedicated Server";
// The version number a client sends in its join request.
inline constexpr int kVersionNumber = 1018;

// The largest file the program reads. Every file format it knows counts sizes
// and offsets in 32-bit ints, and the transfer copy of a map or of a file
// beside it announces its size in one, so a larger file is damaged or hostile
// and is refused before a byte of it is read.
inline constexpr long long kMaxFileBytes = 0x7FFFFFFF;

// How many distinct function names (each part of a dotted name counts) the
// Lua call helper keeps as ready Lua strings; names past it are looked up
// from their bytes on each call, as any name once was.
inline constexpr size_t kLuaCallNameCacheMax = 4096;
// Only name parts up to this many bytes go into that cache: it keeps each
// for the rest of the run and in every state.
inline constexpr size_t kLuaCallNameCachePartMaxBytes = 64;

// What one script call may take. Every call the program makes into Lua (a
// hook, a timer, a script file, a console command) is stopped with an error
// line once it has run this long; code a map brings is held to the shorter
// time, since maps come from third parties. Calls a script makes into the
// program that run scripts again have their own time, not counted twice.
inline constexpr int kLuaCallBudgetMs = 1000;
inline constexpr int kLuaMapCallBudgetMs = 200;
// Lua instructions between two looks at the clock while a script runs.
inline constexpr int kLuaBudgetCheckInstructions = 10000;
// Memory all scripts of the server's Lua state may hold together (256 MiB);
// an allocation beyond it fails as "not enough memory" for the script.
inline constexpr std::size_t kLuaMemoryLimitBytes = 256u * 1024u * 1024u;
// Map code runs in a Lua state of its own with its own, smaller memory (64
// MiB): what a map holds never takes memory from the server's scripts.
inline constexpr std::size_t kLuaMapMemoryLimitBytes = 64u * 1024u * 1024u;
// The share of the server's time map code may take, in per cent: its hooks,
// timers and conditions (and what they run) draw on an allowance that grows
// at this rate with the clock and holds at most `kLuaMapCallBudgetMs`. Once
// it is spent, map calls are skipped until it has grown again (said once
// per map on the console); a call running when it runs out is stopped, and
// what a call that cannot be stopped overran is owed. A map that loops for
// ever takes this share of the server, never the frames.
inline constexpr int kLuaMapSharePercent = 20;
// A map call starts only while the allowance holds this much: calls that
// would be stopped at once are skipped instead.
inline constexpr int kLuaMapShareSliceMs = 5;
// A map hook or timer stopped for its time this many times in a row is
// switched off (a hook's function is removed, a timer freed), said once.
inline constexpr int kLuaMapStopsInARow = 5;
// The longest text map code may compile in one call (its script, `loadstring`,
// `load`, `loadfile`, `dofile`, `require`); a file longer than this is refused
// before it is read.
inline constexpr std::size_t kLuaMapSourceMaxBytes = 1u << 20;
// Map code's text goes to the compiler in pieces this long, with a look at the
// clock before each: Lua's compiler runs no instructions the time hook could
// stop, and its work per piece grows with the text before it (a chain of
// `or` terms, an `elseif` ladder), so a compile is stopped like a call a few
// milliseconds after its time is up.
inline constexpr std::size_t kLuaMapCompilePieceBytes = 256;
// What the program keeps for one entry of map code beside its texts (a hook
// function or timer with its call, an offered file, list links), counted
// against the map's memory with them.
inline constexpr std::size_t kLuaMapHoldOverheadBytes = 512;
// Comparisons of the map state's `table.sort` and pieces of its `string.rep`
// between two looks at the clock: one call of either can run for seconds.
inline constexpr int kLuaCostlyCallCheckSteps = 4096;

// Seconds the program has, after SIGINT, SIGTERM or SIGHUP, to end in order
// (leave the game, write the log) before it is ended by the signal anyway.
inline constexpr unsigned kStopGraceSeconds = 2;
// The exit status of a client started with -join whose game has ended for
// good (a refused join, a kick, a ban, the server's shutdown): it has no menu
// to go back to, so it ends, and a script that started it sees why it ended.
inline constexpr int kClientGameEndedExitStatus = 1;
// The exit status of a client that found a weapon skin larger than allowed.
inline constexpr int kOversizedSkinExitStatus = 1;

// The fixed 17-character marker line of a map file, after the background
// colour; the map writer writes it and the reader compares the whole line.
inline constexpr std::u16string_view kMapMarker = u"zk:map:tiles:v1.0";

// Ends the console line that refuses a transfer path from a script which
// fails the path check ("ERROR: Can't add '<path>" is put before it).
inline constexpr std::u16string_view kTransferPathRefused = u"' to transfer list: path not allowed!";
// The same for an entry map code makes the server keep once the map's memory
// is full.
inline constexpr std::u16string_view kTransferNoMemory = u"' to transfer list: not enough memory for map scripts!";

// The lines of the failed-login dialog that name the online network's web
// site and its account-recovery page.
inline constexpr std::u16string_view kKorbSiteLine = u"the online network's web site";
inline constexpr std::u16string_view kKorbRecoverLine = u"the account recovery page of the online network";

// The profile pages a friend's context menu opens: the online network's
// (followed by the account id) and the platform community's (followed by the
// platform id).
inline constexpr std::u16string_view kFriendProfilePage = u"https://www.zentrik.invalid/profile.php?userid=";
inline constexpr std::u16string_view kPlatformProfilePage = u"https://community.platform.invalid/profiles/";

// The web icon the HTML statistics page links as its shortcut icon.
inline constexpr std::u16string_view kStatsPageIcon = u"https://www.zentrik.invalid/favicon.ico";
// The two credit links at the foot of the HTML statistics page: the game's
// web site and its maker's, each with its link text.
inline constexpr std::u16string_view kStatsPageGameSite = u"https://www.zentrik.invalid/";
inline constexpr std::u16string_view kStatsPageGameLink = u"Zentrik";
inline constexpr std::u16string_view kStatsPageMakerSite = u"https://www.morvell.invalid/";
inline constexpr std::u16string_view kStatsPageMakerLink = u"Morvell";

// Where the error line for unknown console words points the operator.
inline constexpr std::u16string_view kCommandReference = u"the command list in the server documentation";

// The largest HTTP response body a request takes (16 MiB); a longer body
// fails the request.
inline constexpr std::size_t kHttpBodyLimit = 16u * 1024u * 1024u;

// The longest a joining client's web download job may take, from its first
// request to its last byte. At 4096 bytes a frame and 65 frames a second the
// largest file a client takes (16 MiB) arrives in about a minute; a web host
// that holds a job longer, by dripping its reply, is abandoned.
inline constexpr int kHttpJobDeadlineMs = 120000;

// A picture probed at an "http://" address is read in the background: at most
// this many bytes (the headers lie at the start). The answers of at most this
// many addresses are kept (and as many requests run at once).
inline constexpr std::size_t kImageProbeHttpBytes = 1024u * 1024u;
inline constexpr std::size_t kImageProbeWebEntries = 64;

// The two keys of the add cipher that hide the remote-control password and
// command on the wire. Client and server must hold the same values.
inline constexpr std::u16string_view kRconPasswordKey = u"plantfordgravelhonestyz";
inline constexpr std::u16string_view kRconCommandKey = u"flintow";

// Keys of the add cipher in the join handshake and its snapshot. Client and
// server must hold the same values: the join password key (the default of the
// setting `join_pwkey`) hides the join password, the version key the version text, the nonce-answer key the
// client's answer to the join nonce, the name and spray keys the player names
// and spray names of the snapshot.
inline constexpr std::u16string_view kJoinPasswordKey = u"w7vq2xe";
inline constexpr std::u16string_view kJoinVersionKey = u"r4kd9wpq2m";
inline constexpr std::u16string_view kJoinNonceKey = u"h8zt3nvy6c";
inline constexpr std::u16string_view kJoinNameKey = u"qx7b";
inline constexpr std::u16string_view kJoinSprayKey = u"m3f";
// The second short text a client puts into its join request after its
// spray name (the first is the challenge's answer); the server reads past it.
inline constexpr std::u16string_view kJoinOpaque2 = u"1";
// When the process ends while it plays or hosts, its leave notices get this
// long to be sent and acknowledged (one resend fits) before it exits.
inline constexpr int kLeaveNoticeWaitMs = 600;
// The longest image path a script physics thing takes: its message must fit
// one datagram and the join block.
inline constexpr std::size_t kPhysicsTextureMaxPath = 255;

// Update-package fetches: tries of a request whose connection or file
// failed, redirects followed, and the longest silence of the server, before
// the fetch gives up with 0.
inline constexpr int kAuGetMaxAttempts = 3;
inline constexpr int kAuGetMaxRedirects = 5;
inline constexpr int kAuGetTimeoutMs = 10000;

// Most addresses the flood guards remember violations of, and most addresses
// remote control remembers failed attempts of: forged sources cannot grow
// either without bound.
inline constexpr std::size_t kFloodViolationsMax = 4096;
inline constexpr std::size_t kRconFailsMax = 4096;
// An address's flood violations are forgotten once it has had none for this
// long, so that busy moments spread over a long run never add up to a ban.
inline constexpr int kFloodViolationForgetMs = 60000;

// What a peer that has not proven it receives at its address may be sent:
// the credit it earns (three bytes per byte it sends) is held to at most
// this many bytes, and forgotten after this long without a datagram from it.
inline constexpr std::int64_t kLedgerCreditMax = 16384;
inline constexpr int kLedgerIdleMs = 60000;
// Beyond that credit a server browser gets one information answer and one
// player list per address this often, and all addresses together at most
// this many bytes of such answers a second (besides the per-second caps on
// the answers' count): requests that did not earn their answers can draw no
// more than that from the server.
inline constexpr int kBrowserAllowanceMs = 4000;
inline constexpr std::int64_t kBrowserAllowanceBytesPerSec = 32768;
// Of the per-second caps on server-information answers (40) and player lists
// (20), this many are kept for addresses that have not asked within the last
// kInfoReqRecentMs; at most kInfoReqRecentMax addresses are remembered (the
// longest quiet is forgotten first).
inline constexpr int kInfoReqFreshShare = 10;
inline constexpr int kInfoReqExtFreshShare = 5;
inline constexpr int kInfoReqRecentMs = 60000;
inline constexpr std::size_t kInfoReqRecentMax = 4096;

// Join nonces are digests of a process secret, this label, the server
// start's random text and the joiner's address. A join that has not proven
// its address by its map check leaves after this long, and at most this many
// wait at a time (the oldest gives way to a new one).
inline constexpr std::u16string_view kJoinNonceLabel = u"zk:join-nonce:1";
inline constexpr int kJoinUnprovenMs = 6000;
inline constexpr int kJoinUnprovenMax = 8;
// A join whose request proved its address (it echoed the challenge) waits
// this long for its map check.
inline constexpr int kJoinMapCheckMs = 20000;
// Player ids run from 1 to this; every player record, a join waiting for its
// map check included, holds one.
inline constexpr int kPlayerIds = 32;
// With every player id taken, a proven joiner from an address with one join
// fewer waiting for its map check than another address takes the place of
// that address's join only once it has waited this long: a joiner whose map
// check takes a few seconds (a download, a slow link) is not pushed out by
// joins renewed from many addresses.
inline constexpr int kJoinEvictMinAgeMs = 8000;
// An address renews joins when it asks again while a join of its own still
// waits for its map check, or when such a join of its own (one that proved
// the address) ended without one. For this long after, every newcomer may
// take the place of its waiting joins, and its own newcomers take only the
// places of such joins: joins that never go on cannot keep real joiners out,
// from however many addresses.
inline constexpr int kJoinRenewMs = 60000;
// At a map change the players of the last map keep their places this long
// after the new map started, until each has rejoined (passed its map check):
// a client waits up to 7.5 s for the change and then loads the new map.
inline constexpr int kMapChangeHoldMs = 30000;
// The silence count (seconds, out of 11) a given-up joiner's connection is
// left at, so that the word that it was given up leaves first.
inline constexpr int kJoinDropNoticeTimeout = 8;

// A join's file transfer that could not send one chunk for this long (its
// player acknowledges nothing) is given up.
inline constexpr int kTransferStallMs = 20000;

// Remote control: the first lockout of an address that reached
// `mp_maxrconfails`, and the longest one (each lasts twice the one before).
inline constexpr int kRconLockoutMs = 60000;
inline constexpr int kRconLockoutMaxMs = 3600000;
// Stands for a password in console and log lines.
inline constexpr std::u16string_view kSecretMask = u"********";
// Permission bits of the files and folders the program creates, whatever the
// umask: logs, ban list and statistics hold player addresses and names, and
// the ban list is reloaded when it changes, so other users neither read nor
// write them. The statistics page, made to be published, is the exception.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateDirMode = 0700;

// Most entries of the transport's ignore list; a new one beyond it replaces
// the oldest entry that runs out by itself.
inline constexpr std::size_t kUdpIgnoreMax = 16384;
// Most connections without a player one address may hold: one host cycling
// source ports cannot push other joiners out of the connection table.
inline constexpr int kUdpStrangersPerAddress = 16;
// A player's packet that arrives ahead of its turn is kept only when it lies
// at most this many reliable ids past the packet awaited or past one already
// kept: a run behind a lost datagram is kept, while a datagram forged far
// ahead with the player's address never waits to stand in for the player's
// own packet of that id.
inline constexpr int kUdpEarlyReach = 2;
// A connection given up for a newcomer while its peer was in the middle of an
// exchange (a joiner between two steps) is remembered this long, at most this
// many at a time, so that the peer's next packet is served in sequence on a
// new connection instead of waiting for ever behind an id handed out before.
inline constexpr int kUdpGivenUpMs = 60000;
inline constexpr std::size_t kUdpGivenUpMax = 1024;

// Appended to the name of a statistics file that could not be read: the copy
// kept before the next save replaces it.
inline constexpr std::u16string_view kStatsBadSuffix = u".bad";

// Online network. The master's default host and the host whose lookup tells
// "no internet" from "no master" are names under the reserved ".invalid"
// domain until real ones are given: they never resolve.
inline constexpr std::u16string_view kKorbDefaultHost = u"master.zentrik.invalid";
inline constexpr std::u16string_view kKorbOfflineProbeHost = u"probe.zentrik.invalid";
// Longest wait for a host-name lookup; a name not answered in time counts as
// not resolved, so that no lookup holds the start-up or a frame for long.
inline constexpr int kHostLookupTimeoutMs = 2000;
// Add-cipher keys of the account login on the wire (name, password): the
// defaults of the settings korb_namekey and korb_pwkey.
inline constexpr std::u16string_view kKorbNameKey = u"\u00B6#7kw9qT";
inline constexpr std::u16string_view kKorbPasswordKey = u"h8&\u00A4|)Z1mQ";
// The stored login: the filler modulus M1, the key modulus M2 and the two pad
// texts (25 and 9 characters) of the machine key. Writer and reader share them.
inline constexpr int kKorbLoginFillers = 7;
inline constexpr int kKorbLoginKeyModulus = 9973;
inline constexpr std::u16string_view kKorbLoginPad1 = u"amberlanternsoverquietbay";
inline constexpr std::u16string_view kKorbLoginPad2 = u"tidewheel";
// The old stored login: its marker and its two add-cipher keys (30 and 14
// characters), the defaults of the settings korb_oldkey1 and korb_oldkey2.
inline constexpr std::u16string_view kKorbOldMarker = u"pleasedontdecryptme";
inline constexpr std::u16string_view kKorbOldKey1 = u"quietmarblefoxjumpsoverwagonsx";
inline constexpr std::u16string_view kKorbOldKey2 = u"Rm=\u00E4;,#uQeVbn\u00EF";
// Most account names cached, and most friends listed, from the master's
// replies: a forged master cannot grow either without bound.
inline constexpr std::size_t kKorbNamesMax = 1024;

// Script physics things. Ids of platforms, controllers and objects travel as
// one byte: no new thing of a kind is made past this id. Polygons (and the
// circles standing for them) have 3 to kPhysicsMaxVertices corners, and every
// position, size and rotation a script gives stays within kPhysicsMaxExtent.
inline constexpr int kPhysicsMaxWireId = 255;
inline constexpr int kPhysicsMaxVertices = 64;
inline constexpr float kPhysicsMaxExtent = 1048576.0f;
// A player who reports standing on a platform must be within this many pixels
// of its outline: the longest step the movement checks let one report take
// (a path of five tiles).
inline constexpr float kPhysicsPlatformReach = 160.0f;

// Positions of dynamic objects that scripts set are held within this many
// units of 0 either way: their tile numbers and the tiles around stay whole
// numbers every conversion can take.
inline constexpr float kObjectMaxCoord = 1073741824.0f;

// The HUD's message area: the most lines it keeps, and the colour of a vote
// notice.
inline constexpr std::size_t kHudMessageLines = 8;
inline constexpr int kHudVoteRed = 255, kHudVoteGreen = 220, kHudVoteBlue = 0;
// The announcer sounds a client plays at a round end, as indices of the radio
// sounds: a T win, a CT win, a draw.
inline constexpr int kAnnouncerTWin = 33, kAnnouncerCTWin = 7, kAnnouncerDraw = 29;
// The radio calls of which a client plays one when the freeze time ends, as
// indices of the radio sounds: "go", "let's go", "lock and load", "move out".
inline constexpr int kRadioRoundStart[4] = {15, 18, 19, 21};
// The colour of a client's plain notice, such as a changed server setting or a
// player who left (colour codes in its text colour the rest of the line).
inline constexpr int kHudNoticeRed = 255, kHudNoticeGreen = 255, kHudNoticeBlue = 255;

}  // namespace zk::constants
