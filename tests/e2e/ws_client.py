# A WebSocket client of another make than the panel's (Python's websockets, Debian's
# python3-websockets): info, a subscription to one kind, a set, and the push it brings.
# Prints every message it receives, one JSON object a line. Usage: ws_client.py PORT
import asyncio
import json
import sys

import websockets


async def main(port):
    async with websockets.connect(f"ws://127.0.0.1:{port}/") as ws:
        seen = []

        async def receive():
            message = json.loads(await asyncio.wait_for(ws.recv(), 5))
            print(json.dumps(message, sort_keys=True), flush=True)
            seen.append(message)
            return message

        async def ask(request):
            await ws.send(json.dumps(request))
            while (await receive()).get("id") != request["id"]:
                pass

        await ask({"id": 1, "op": "info"})
        await ask({"id": 2, "op": "subscribe", "events": ["changed"]})
        await ask({"id": 3, "op": "set", "values": {"paint.red_gain": 12}})
        # The push may come before the set's reply or after it.
        while not any(m.get("event") == "changed" for m in seen):
            await receive()


asyncio.run(main(int(sys.argv[1])))
