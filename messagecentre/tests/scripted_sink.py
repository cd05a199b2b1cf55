"""A small SMTP peer that answers from a script, for what a real server will not do: short,
empty, wrong or missing replies, refusals at any step, no STARTTLS on offer, TLS from the start.
It serves one connection after the other on 127.0.0.1 and writes what it sees to the log, one
line each, before it answers: "<connected>", every line received, "<tls>" or "<tls failed>",
"<closed>".

The script is a JSON object of replies by step, over the defaults below. A reply is sent as it
stands (line ends included); null closes the connection instead; "stall" sends nothing and waits
for the peer to close."""

import json
import ssl

from sink_common import announce, arguments, listen, tls_context

DEFAULTS = {
    "smtps": False,
    "greeting": "220 sink ready\r\n",
    "ehlo": "250-sink.test\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n",
    "ehlo_tls": "250-sink.test\r\n250 AUTH LOGIN\r\n",
    "starttls": "220 go ahead\r\n",
    "auth": "334 VXNlcm5hbWU6\r\n",
    "user": "334 UGFzc3dvcmQ6\r\n",
    "password": "235 accepted\r\n",
    "mail": "250 sender ok\r\n",
    "rcpt": "250 receiver ok\r\n",
    "data": "354 go on\r\n",
    "end": "250 queued\r\n",
    "quit": "221 bye\r\n",
    "other": "502 unknown\r\n",
}


class Closed(Exception):
    pass


class Session:
    def __init__(self, conn, script, context, log):
        self.conn = conn
        self.script = script
        self.context = context
        self.log = log
        self.reader = conn.makefile("rb")

    def note(self, text):
        self.log.write(text + "\n")
        self.log.flush()

    def reply(self, step):
        answer = self.script[step]
        if answer is None:
            raise Closed()
        if answer == "stall":
            while self.reader.readline():
                pass
            raise Closed()
        self.conn.sendall(answer.encode("latin-1"))

    def read_line(self):
        line = self.reader.readline()
        if not line:
            raise Closed()
        text = line.decode("latin-1").rstrip("\r\n")
        self.note(text)
        return text

    def secure(self):
        try:
            self.conn = self.context.wrap_socket(self.conn, server_side=True)
        except (ssl.SSLError, OSError):
            self.note("<tls failed>")
            raise Closed()
        self.reader = self.conn.makefile("rb")
        self.note("<tls>")

    def run(self):
        if self.script["smtps"]:
            self.secure()
        self.reply("greeting")
        tls = self.script["smtps"]
        while True:
            line = self.read_line()
            verb = line.split(" ")[0].upper()
            if verb in ("EHLO", "HELO"):
                self.reply("ehlo_tls" if tls else "ehlo")
            elif verb == "STARTTLS":
                self.reply("starttls")
                self.secure()
                tls = True
            elif verb == "AUTH":
                self.reply("auth")
                self.read_line()
                self.reply("user")
                self.read_line()
                self.reply("password")
            elif verb == "MAIL":
                self.reply("mail")
            elif verb == "RCPT":
                self.reply("rcpt")
            elif verb == "DATA":
                self.reply("data")
                while self.read_line() != ".":
                    pass
                self.reply("end")
            elif verb == "QUIT":
                self.reply("quit")
                raise Closed()
            else:
                self.reply("other")


def main():
    args = arguments("--script", "--log")

    script = dict(DEFAULTS)
    with open(args.script, encoding="utf-8") as f:
        script.update(json.load(f))
    context = tls_context(args)
    listener = listen()
    announce(listener, args)

    with open(args.log, "a", encoding="latin-1") as log:
        while True:
            conn, _ = listener.accept()
            session = Session(conn, script, context, log)
            session.note("<connected>")
            try:
                session.run()
            except (Closed, OSError):
                pass
            finally:
                session.reader.close()
                session.conn.close()
                session.note("<closed>")


if __name__ == "__main__":
    main()
