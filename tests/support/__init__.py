# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""What the end-to-end scripts share: one place for each thing they all do.

    checks      Failure, check, wait_for, poll, the named-check list
                (Checklist) and run_in_scratch, which runs a test in a
                scratch folder and reports its logs when it fails
    xserver     Xvfb on a display number no other server holds; run as a
                script, a command under such a server
    session     the X session: the server, a window manager or weston
                with its Xwayland, the session and accessibility buses, a
                stand-in desktop opener, and the program's window closed as
                a task bar closes it
    pixels      screenshots and their pixels: one PPM reader
    compass     the compass as a screenshot shows it
    atspi       the accessible tree and its events, as a screen reader
                reads them

A script finds the package from its own place in the tree, and keeps its
byte code out of the source tree:

    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    from support.session import Session"""
