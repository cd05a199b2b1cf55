#!/usr/bin/env python3
"""Gives the sample market's demo account the suite's example strategies as strategies of its
own ("自编的策略"), as the script editor leaves a user's built strategy: the plug-in (built by the
build into system/formula/standard/) and its script (system/formula/script/<name>.zep) copied
into the user's folder and a row in the user's userformula.db, made from the installed template
when missing.

    demo_strategies.py PROGRAM_FOLDER ACCOUNT

A strategy the user already has is kept as it is; one whose plug-in was not built is left out."""

import os
import shutil
import sqlite3
import sys

OWN_STRATEGY_KIND = 5
# funcname: parameter types, parameter names, description (displayname = funcname).
EXAMPLES = {
    "MaCross": ("4,4", "FastLength,SlowLength",
                "MaCross|||FastLength: 快线周期, SlowLength: 慢线周期|||"
                "均线交叉反手: 快线上穿慢线时买入一手 (先平空), 下穿时卖空一手 (先平多)"),
    "ChannelBreak": ("4", "Length",
                     "ChannelBreak|||Length: 通道周期|||"
                     "通道突破反手: 收盘价突破前 Length 根K线的最高价时买入一手 (先平空), 跌破最低价时卖空一手 (先平多)"),
}


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    out, account = sys.argv[1], sys.argv[2]
    if not account or os.path.basename(account) != account or account.startswith("."):
        print("demo_strategies: the account cannot name a folder: %r" % account, file=sys.stderr)
        return 2
    user = os.path.join(out, "system", "user", account)
    os.makedirs(user, exist_ok=True)
    database = os.path.join(user, "userformula.db")
    if not os.path.exists(database):
        shutil.copyfile(os.path.join(out, "resource", "Template", "userformula.db"), database)
    with sqlite3.connect(database) as db:
        for name, (types, names, detail) in EXAMPLES.items():
            built = os.path.join(out, "system", "formula", "standard", name + ".so")
            plugin = os.path.join(user, name + ".so")
            if not os.path.exists(built):
                print("demo_strategies: %s was not built, left out" % name, file=sys.stderr)
                continue
            if not os.path.exists(plugin):
                shutil.copyfile(built, plugin)
            script = os.path.join(out, "system", "formula", "script", name + ".zep")
            own = os.path.join(user, name + ".zep")
            if os.path.exists(script) and not os.path.exists(own):
                shutil.copyfile(script, own)
            if db.execute("SELECT 1 FROM Function WHERE displayname = ?", (name,)).fetchone():
                continue
            db.execute("INSERT INTO Function VALUES (?, 3, ?, 1, ?, ?, 4, ?, '', '', '', ?, 1, ?)",
                       (name, name + ".zep", types, names, name, OWN_STRATEGY_KIND, detail))
    return 0


if __name__ == "__main__":
    sys.exit(main())
