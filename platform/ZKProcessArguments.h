// SPDX-FileCopyrightText: 2026 Ferrowick developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A process's arguments can be read by every user of the machine (ps, /proc)
// and land in crash reports.
class ZKProcessArguments {
public:
    // Overwrites with stars, in the process's own argument area, the
    // password of every address given with one (scheme://user:password@host).
    // Call once the arguments have been read: Qt reads them from there again.
    static void hidePasswords(int argc, char **argv);
};
