#!/usr/bin/python3
"""The shared workload's peers.py with one profile more: vorlan-vt-lean, the
lean line option on a terminal that the vt line option names (insert and
delete line, reverse index), beside vorlan-lean. Arguments are peers.py's;
run from the checkout's root. VORLAN_PEERS names peers.py when it is not in
../shared/bench beside the checkout."""
import dataclasses
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = os.environ.get("VORLAN_PEERS",
                      os.path.join(HERE, "..", "..", "shared", "bench", "peers.py"))

found = importlib.util.spec_from_file_location("peers", PATH)
peers = importlib.util.module_from_spec(found)
sys.modules["peers"] = peers  # the worker processes find the profiles here
found.loader.exec_module(peers)

lean = peers.PROFILES["vorlan-lean"]
peers.PROFILES["vorlan-vt-lean"] = dataclasses.replace(
    lean, name="vorlan-vt-lean",
    desc="our editor, remote mode, lean line option on a terminal vt names",
    env={"VORLAN_PORT1": "stdio,vt,lean"})

if __name__ == "__main__":
    peers.main()
