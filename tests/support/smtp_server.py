#!/usr/bin/env python3
"""A local SMTP peer for the mail tests, on 127.0.0.1 only.

smtp_server.py MODE OUTDIR CERT KEY USER PASSWORD
MODE starttls: STARTTLS offered and required before AUTH and MAIL.
MODE plain:    no STARTTLS at all, AUTH offered in the clear.
Prints the port once listening; stops when its standard input closes. Each
message lands in OUTDIR as msgN.json (parts decoded); each AUTH attempt adds a
line "auth <ok|refused>" to OUTDIR/events.txt (never the password).
"""
import email
import email.policy
import json
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

mode, outdir, certfile, keyfile, user, password = sys.argv[1:7]


def event(text):
    with open(os.path.join(outdir, "events.txt"), "a") as f:
        f.write(text + "\n")


class Handler:
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        event("ehlo " + hostname)
        return responses

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content or envelope.content, policy=email.policy.default)
        out = {"ehlo": session.host_name, "from": envelope.mail_from, "to": envelope.rcpt_tos,
               "subject": str(msg["Subject"]), "reply_to": str(msg["Reply-To"]),
               "organization": str(msg["Organization"]), "text": None, "html": None, "attachments": []}
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_content_disposition() == "attachment" or part.get_filename():
                out["attachments"].append({"name": part.get_filename(), "type": part.get_content_type(),
                                           "size": len(part.get_payload(decode=True))})
            elif part.get_content_type() == "text/plain":
                out["text"] = part.get_content()
            elif part.get_content_type() == "text/html":
                out["html"] = part.get_content()
        n = len([f for f in os.listdir(outdir) if f.startswith("msg")])
        with open(os.path.join(outdir, "msg%d.json" % n), "w") as f:
            json.dump(out, f)
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user \
        and auth_data.password.decode() == password
    event("auth " + ("ok" if ok else "refused"))
    return AuthResult(success=ok, handled=False)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


kwargs = {"authenticator": authenticator}
if mode == "starttls":
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(certfile, keyfile)
    kwargs.update(tls_context=context, require_starttls=True, auth_require_tls=True)
else:
    kwargs.update(auth_require_tls=False)

port = free_port()
controller = Controller(Handler(), hostname="127.0.0.1", port=port, **kwargs)
controller.start()
print(port, flush=True)
sys.stdin.read()
controller.stop()
