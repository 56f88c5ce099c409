# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""The accessible tree and its events, read over the desktop's
accessibility bus (AT-SPI) as a screen reader reads them; the bus itself
comes with the session (support.session.Bus).

Needs Debian's python3 with python3-gi and gir1.2-atspi-2.0."""

from support.checks import PATIENCE, Failure, wait_for

DESCRIPTION = "accessible-description"


class Reader:
    """The screen reader's side: the accessible tree and the events."""

    def __init__(self):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        self.Atspi, self.GLib = Atspi, GLib
        self.descriptions = []  # the name of each object whose description changed
        self.focused = []       # (role, name) of each object that took the focus
        self.values = []        # (role, name, current value) of each object whose value changed
        self.carets = []        # (role, name, "caret N" or "selection") of each caret move and selection change
        self.shown = []         # (role, name, parent's name) of each object that began to show
        self._listener = Atspi.EventListener.new(self._on_event)
        self._listener.register("object:property-change:" + DESCRIPTION)
        self._listener.register("object:property-change:accessible-value")
        self._listener.register("object:state-changed:focused")
        self._listener.register("object:text-caret-moved")
        self._listener.register("object:text-selection-changed")
        self._listener.register("object:state-changed:showing")

    def _on_event(self, event):
        source = event.source
        if event.type == "object:state-changed:showing":
            if event.detail1 == 1:
                self.shown.append((source.get_role_name(), source.get_name(), source.get_parent().get_name()))
        elif event.type.startswith("object:text-"):
            what = f"caret {event.detail1}" if event.type == "object:text-caret-moved" else "selection"
            self.carets.append((source.get_role_name(), source.get_name(), what))
        elif event.type == "object:property-change:accessible-value":
            self.values.append((source.get_role_name(), source.get_name(), source.get_current_value()))
        elif event.type.startswith("object:property-change"):
            self.descriptions.append(source.get_name())
        elif event.detail1 == 1:
            self.focused.append((source.get_role_name(), source.get_name()))

    def pump(self):
        context = self.GLib.MainContext.default()
        while context.iteration(False):
            pass

    def application(self, name):
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        return None

    def nodes(self, root):
        """Every accessible below root, depth first."""
        stack = [root]
        while stack:
            node = stack.pop()
            yield node
            stack.extend(node.get_child_at_index(i) for i in reversed(range(node.get_child_count())))

    def wait(self, what, probe, timeout=PATIENCE):
        def pumped():
            self.pump()
            return probe()
        return wait_for(what, pumped, timeout)


def labels(node):
    """The names of what the node is labelled by."""
    for relation in node.get_relation_set():
        if relation.get_relation_type() == relation.get_relation_type().LABELLED_BY:
            return [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return []


def find(reader, app, role, name):
    for node in reader.nodes(app):
        if node.get_role_name() == role and node.get_name() == name:
            return node
    seen = sorted({(n.get_role_name(), n.get_name()) for n in reader.nodes(app)})
    raise Failure(f"no {role} named {name!r}; the tree holds {seen}")
