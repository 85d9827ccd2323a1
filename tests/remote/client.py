#!/usr/bin/env python3
"""A remote-control client built on the websockets package, for the tests: it connects,
runs the steps given as a JSON array and prints one JSON line per thing it saw.

usage: client.py URL STEPS [--origin ORIGIN]

Steps (each an object with one of these keys):
  identify: PASSWORD   read the hello, answer its challenge, read the answer
  send: OBJECT         send the object as a text frame
  raw: TEXT            send the text as it is
  binary: N            send N zero bytes as a binary frame
  big: N               send a text frame of N bytes
  burst: N, request    send the request N times (ids 0..N-1), then read N answers
  recv: N              read N frames
  until: TYPE          read frames until an event of TYPE (at most 50)
  answer: ID           read frames until the response to request ID (at most 50)
  intruder: PASSWORD   meanwhile, another connection identifies with PASSWORD
Printed: {"refused": status}, {"recv": frame}, {"closed": code, "reason": text},
{"timeout": true}, {"burst": {"ok": n, "limited": n}}, {"intruder": closed code or null}.
Every wait is bounded.
"""
import argparse
import asyncio
import base64
import hashlib
import json

import websockets

LIMIT = 20  # seconds for any one wait


def answer(password, salt, challenge):
    secret = base64.b64encode(hashlib.sha256((password + salt).encode()).digest()).decode()
    return base64.b64encode(hashlib.sha256((secret + challenge).encode()).digest()).decode()


def say(thing):
    print(json.dumps(thing), flush=True)


async def receive(ws, quiet=False):
    """The next frame as an object, or None once the connection closed or went quiet."""
    try:
        frame = json.loads(await asyncio.wait_for(ws.recv(), LIMIT))
    except websockets.ConnectionClosed as closed:
        say({"closed": closed.rcvd.code if closed.rcvd else None,
             "reason": closed.rcvd.reason if closed.rcvd else ""})
        return None
    except asyncio.TimeoutError:
        say({"timeout": True})
        return None
    if not quiet:
        say({"recv": frame})
    return frame


async def identify(ws, password):
    hello = await receive(ws)
    if hello is None:
        return False
    auth = hello["auth"]
    await ws.send(json.dumps({"op": "identify",
                              "auth": answer(password, auth["salt"], auth["challenge"])}))
    return await receive(ws) is not None


async def intruder(url, password):
    async with websockets.connect(url, open_timeout=LIMIT) as ws:
        hello = json.loads(await asyncio.wait_for(ws.recv(), LIMIT))
        auth = hello["auth"]
        await ws.send(json.dumps({"op": "identify",
                                  "auth": answer(password, auth["salt"], auth["challenge"])}))
        try:
            await asyncio.wait_for(ws.recv(), LIMIT)
        except websockets.ConnectionClosed as closed:
            say({"intruder": closed.rcvd.code if closed.rcvd else None})
            return
        say({"intruder": None})


async def burst(ws, count, request):
    for i in range(count):
        await ws.send(json.dumps(dict(request, id=i)))
    tally = {"ok": 0, "limited": 0}
    for _ in range(count):
        frame = await receive(ws, quiet=True)
        if frame is None:
            return False
        if frame.get("ok"):
            tally["ok"] += 1
        elif frame.get("error", {}).get("code") == "RateLimited":
            tally["limited"] += 1
    say({"burst": tally})
    return True


async def step(ws, url, action):
    if "identify" in action:
        return await identify(ws, action["identify"])
    if "send" in action:
        await ws.send(json.dumps(action["send"]))
    elif "raw" in action:
        await ws.send(action["raw"])
    elif "binary" in action:
        await ws.send(bytes(action["binary"]))
    elif "big" in action:
        await ws.send("x" * action["big"])
    elif "burst" in action:
        return await burst(ws, action["burst"], action["request"])
    elif "recv" in action:
        for _ in range(action["recv"]):
            if await receive(ws) is None:
                return False
    elif "until" in action or "answer" in action:
        for _ in range(50):
            frame = await receive(ws)
            if frame is None:
                return False
            if "until" in action and frame.get("op") == "event" and frame.get("type") == action["until"]:
                return True
            if "answer" in action and frame.get("op") == "response" and frame.get("id") == action["answer"]:
                return True
        say({"timeout": True})
        return False
    elif "intruder" in action:
        await intruder(url, action["intruder"])
    return True


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("steps")
    parser.add_argument("--origin")
    arguments = parser.parse_args()
    try:
        ws = await websockets.connect(arguments.url, origin=arguments.origin,
                                      open_timeout=LIMIT, max_size=None)
    except websockets.InvalidStatusCode as refused:
        say({"refused": refused.status_code})
        return
    try:
        for action in json.loads(arguments.steps):
            if not await step(ws, arguments.url, action):
                break
    finally:
        await ws.close()


asyncio.run(main())
