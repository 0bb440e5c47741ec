// A vision mixer's tally output for the end-to-end tests, through the npm package tsl-umd-v5
// (TSL UMD 5.0). One display per line on standard input:
//   udp|tcp <host> <port> <screen> <index> <right lamp> <left lamp> [text]
// lamps 0 off, 1 red, 2 green, 3 amber. "ready" on standard output once it listens, "sent <n>"
// after each line has been handed to the package.
const TSL5 = require('tsl-umd-v5');
const readline = require('readline');

const umd = new TSL5();
let n = 0;
const lines = readline.createInterface({input: process.stdin});
lines.on('line', (line) => {
    const [wire, host, port, screen, index, rh, lh, ...text] = line.trim().split(/\s+/);
    if (!wire)
        return;
    const tally = {
        screen: Number(screen),
        index: Number(index),
        display: {rh_tally: Number(rh), text_tally: 0, lh_tally: Number(lh), brightness: 3,
                  text: text.join(' ')},
    };
    if (wire === 'tcp')
        umd.sendTallyTCP(host, Number(port), tally);
    else
        umd.sendTallyUDP(host, Number(port), tally);
    console.log(`sent ${++n}`);
});
lines.on('close', () => setTimeout(() => process.exit(0), 200));
console.log('ready');
