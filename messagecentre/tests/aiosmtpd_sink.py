"""A real SMTP server for the mail sender's tests: aiosmtpd on 127.0.0.1 with STARTTLS required
before anything else and AUTH LOGIN against one user. Each message it takes is written as JSON
(envelope, login, and the headers and text part as Python's mail parser reads them) into the
output folder before the server answers the end of the data."""

import asyncio
import email
import email.policy
import json
import os

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

from sink_common import announce, arguments, listen, tls_context, write_atomically


class Handler:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        parts = [p for p in message.walk() if not p.is_multipart()]
        record = {
            "tls": session.ssl is not None,
            "login": session.auth_data.login.decode() if session.auth_data else None,
            "password": session.auth_data.password.decode() if session.auth_data else None,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": [[a.display_name, a.addr_spec] for a in message["From"].addresses],
            "to": [[a.display_name, a.addr_spec] for a in message["To"].addresses],
            "subject": str(message["Subject"]),
            "date": str(message["Date"]),
            "parts": [{"type": p.get_content_type(), "charset": p.get_content_charset(),
                       "encoding": p["Content-Transfer-Encoding"], "text": p.get_content()}
                      for p in parts],
        }
        self.count += 1
        write_atomically(os.path.join(self.out_dir, "mail-%d.json" % self.count),
                         json.dumps(record, ensure_ascii=False))
        return "250 OK"


def main():
    args = arguments("--user", "--password", "--out-dir")
    context = tls_context(args)

    def authenticate(server, session, envelope, mechanism, data):
        ok = (mechanism == "LOGIN" and isinstance(data, LoginPassword) and
              data.login.decode() == args.user and data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False, auth_data=data if ok else None)

    handler = Handler(args.out_dir)
    listener = listen()
    loop = asyncio.new_event_loop()
    loop.run_until_complete(loop.create_server(
        lambda: SMTP(handler, tls_context=context, require_starttls=True, auth_require_tls=True,
                     authenticator=authenticate, hostname="sink.test"),
        sock=listener))
    announce(listener, args)
    loop.run_forever()


if __name__ == "__main__":
    main()
