#!/usr/bin/env python3
"""Gives the sample market's demo account the suite's example strategies as strategies of its
own ("自编的策略"), as the script editor leaves a user's built strategy: the plug-in in the user's
folder and a row in the user's userformula.db, made from the installed template when missing.

    demo_strategies.py PROGRAM_FOLDER ACCOUNT FUNCNAME...

Each row is the library's row of that funcname (system/formula/lib/formula.db) with the user's
category; a strategy the user already has is kept as it is."""

import os
import shutil
import sqlite3
import sys

OWN_STRATEGY_KIND = 5


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    out, account, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    if not account or os.path.basename(account) != account or account.startswith("."):
        print("demo_strategies: the account cannot name a folder: %r" % account, file=sys.stderr)
        return 2
    user = os.path.join(out, "system", "user", account)
    os.makedirs(user, exist_ok=True)
    database = os.path.join(user, "userformula.db")
    if not os.path.exists(database):
        shutil.copyfile(os.path.join(out, "resource", "Template", "userformula.db"), database)
    with sqlite3.connect(database) as db:
        db.execute("ATTACH DATABASE ? AS library", (os.path.join(out, "system", "formula", "lib", "formula.db"),))
        for name in names:
            plugin = os.path.join(user, name + ".so")
            if not os.path.exists(plugin):
                shutil.copyfile(os.path.join(out, "system", "formula", "standard", name + ".so"), plugin)
            db.execute(
                "INSERT INTO main.Function SELECT funcname, type, filename, compiled, para_type, para_name, "
                "\"return\", displayname, reserve1, reserve2, reserve3, ?, isMain, detailInfo "
                "FROM library.Function l WHERE funcname = ? AND NOT EXISTS "
                "(SELECT 1 FROM main.Function WHERE displayname = l.displayname)",
                (OWN_STRATEGY_KIND, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
