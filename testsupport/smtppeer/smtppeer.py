#!/usr/bin/python3
"""SMTP stand-in on loopback for the mail tests (aiosmtpd).

Modes (--mode):
  ok           STARTTLS required before AUTH, AUTH LOGIN/PLAIN with the one
               account of --user/--password; every accepted mail is stored in
               --spool as <n>.eml (the data as received) and <n>.env (the
               envelope: "from <addr>", then one "rcpt <addr>" line each)
  nostarttls   as ok, but STARTTLS is never offered (and AUTH is allowed
               without it, so only the missing STARTTLS can fail)
  smtps        as ok, but in TLS from the first byte (SMTP over TLS), no
               STARTTLS
  greeting     refuses the greeting: "554 5.3.2 Service not available"
  silent       accepts the connection and never says anything
  longreply    greets with a reply of 4 MB of continuation lines
  drop         greets, then drops the connection after the first command
  droptls      greets, offers STARTTLS, completes the TLS handshake, then
               drops the connection
The listening port is written to --ready-file once the server listens.
Every line a client sends in the raw modes is appended to --spool/lines, and
the address each client connects from to --spool/clients.

--decode <file.eml> --out <file>: writes the decoded subject, a line
"----", and the decoded text body, both in Windows-1252, for a test to compare.
"""
import argparse
import asyncio
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Spool:
    def __init__(self, folder):
        self.folder = folder
        self.n = 0

    async def handle_DATA(self, server, session, envelope):
        self.n += 1
        base = os.path.join(self.folder, "%04d" % self.n)
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".env", "w") as f:
            f.write("from %s\n" % envelope.mail_from)
            for r in envelope.rcpt_tos:
                f.write("rcpt %s\n" % r)
        os.rename(base + ".eml.part", base + ".eml")
        return "250 2.0.0 OK queued"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, data):
        ok = (isinstance(data, LoginPassword) and data.login == user.encode("latin-1")
              and data.password == password.encode("latin-1"))
        return AuthResult(success=ok, handled=False)
    return check


async def raw(mode, spool, reader, writer, ctx=None):
    with open(os.path.join(spool, "clients"), "a") as f:
        f.write("%s\n" % writer.get_extra_info("peername")[0])
    lines = open(os.path.join(spool, "lines"), "ab")
    try:
        if mode == "greeting":
            writer.write(b"554 5.3.2 Service not available\r\n")
        elif mode == "longreply":
            for _ in range(4096):
                writer.write(b"220-" + b"x" * 1018 + b"\r\n")
                await writer.drain()
            writer.write(b"220 standin ESMTP\r\n")
        elif mode in ("drop", "droptls"):
            writer.write(b"220 standin ESMTP\r\n")
        if mode != "silent":
            await writer.drain()
        while True:
            line = await reader.readline()
            if not line:
                break
            lines.write(line)
            lines.flush()
            if mode == "drop":
                break
            if mode == "droptls":
                if line.upper().startswith(b"EHLO"):
                    writer.write(b"250-standin\r\n250 STARTTLS\r\n")
                elif line.upper().startswith(b"STARTTLS"):
                    writer.write(b"220 go ahead\r\n")
                    await writer.drain()
                    await writer.start_tls(ctx)
                    break
                await writer.drain()
            if mode == "greeting" and line.upper().startswith(b"QUIT"):
                writer.write(b"221 bye\r\n")
                await writer.drain()
                break
            if mode == "greeting":
                writer.write(b"503 5.5.1 no service\r\n")
                await writer.drain()
    finally:
        writer.close()


def decode(path, out):
    import email
    import email.policy
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    subject = str(msg["Subject"] or "")
    body = msg.get_content() if msg.get_content_type() == "text/plain" else ""
    with open(out, "wb") as f:
        f.write(subject.encode("cp1252") + b"\n----\n" + body.encode("cp1252"))


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mode", default="ok")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--user", default="")
    ap.add_argument("--password", default="")
    ap.add_argument("--spool")
    ap.add_argument("--ready-file")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--decode")
    ap.add_argument("--out")
    a = ap.parse_args()
    if a.decode:
        decode(a.decode, a.out)
        return
    loop = asyncio.get_running_loop()
    if a.mode in ("ok", "nostarttls", "smtps"):
        ctx = None
        if a.mode in ("ok", "smtps"):
            ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            ctx.load_cert_chain(a.cert, a.key)
        handler = Spool(a.spool)
        starttls = ctx if a.mode == "ok" else None

        def factory():
            return SMTP(handler, hostname="standin", tls_context=starttls, require_starttls=starttls is not None,
                        auth_required=True, auth_require_tls=starttls is not None,
                        authenticator=authenticator(a.user, a.password), timeout=30, loop=loop)
        server = await loop.create_server(factory, a.host, 0, ssl=ctx if a.mode == "smtps" else None)
    else:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)
        server = await asyncio.start_server(lambda r, w: raw(a.mode, a.spool, r, w, ctx), a.host, 0)
    port = server.sockets[0].getsockname()[1]
    with open(a.ready_file + ".part", "w") as f:
        f.write("%d\n" % port)
    os.rename(a.ready_file + ".part", a.ready_file)
    # Serves until the test that started it is gone.
    parent = os.getppid()
    async with server:
        while os.getppid() == parent:
            await asyncio.sleep(0.5)


asyncio.run(main())
