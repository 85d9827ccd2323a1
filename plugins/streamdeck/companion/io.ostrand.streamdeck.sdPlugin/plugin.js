// The Lumawell companion for the Stream Deck software. The Stream Deck software starts it
// with "-port P -pluginUUID U -registerEvent E -info JSON"; it connects back on
// ws://127.0.0.1:P, registers, and bridges the keys of its one action ("Trigger rack") to
// Lumawell's Stream Deck plugin on ws://127.0.0.1:59849: key presses go out as "activate",
// key titles as "set_title", and while a Lumawell node is being linked the keys are switched
// to their highlighted state.
'use strict';

const WebSocket = require('ws');
const { Keys } = require('./keys');
const { LumawellLink } = require('./lumawell');

const ACTION = 'io.ostrand.streamdeck.trigger';
const LUMAWELL_URL = 'ws://127.0.0.1:59849';

// "-name value" pairs of the command line.
function parseArguments(argv) {
    const options = {};
    for (let i = 0; i + 1 < argv.length; i += 2) {
        if (argv[i].startsWith('-'))
            options[argv[i].slice(1)] = argv[i + 1];
    }
    return options;
}

function main() {
    const options = parseArguments(process.argv.slice(2));
    if (!options.port || !options.pluginUUID || !options.registerEvent) {
        console.error('usage: plugin.js -port P -pluginUUID U -registerEvent E -info JSON');
        process.exit(2);
    }

    const deck = new WebSocket(`ws://127.0.0.1:${options.port}`);
    const toDeck = (message) => {
        if (deck.readyState === WebSocket.OPEN)
            deck.send(JSON.stringify(message));
    };
    const keys = new Keys(toDeck);
    const lumawell = new LumawellLink(LUMAWELL_URL, {
        onConnected: () => keys.titles().forEach((key) => lumawell.send({ type: 'set_title', ...key })),
        onMessage: (message) => {
            if (message.type === 'highlight')
                keys.highlight(true);
            else if (message.type === 'unhighlight')
                keys.highlight(false);
        },
        onDisconnected: () => keys.highlight(false),
    });

    const handlers = {
        willAppear: (event) => keys.appear(event.context, event.payload),
        willDisappear: (event) => keys.disappear(event.context),
        didReceiveSettings: (event) => keys.appear(event.context, event.payload),
        titleParametersDidChange: (event) => {
            const key = keys.retitle(event.context, event.payload);
            lumawell.send({ type: 'set_title', ...key });
        },
        keyDown: (event) => {
            const key = keys.press(event.context, event.payload);
            if (!lumawell.send({ type: 'activate', ...key }))
                toDeck({ event: 'showAlert', context: event.context });
        },
    };

    deck.on('open', () => {
        deck.send(JSON.stringify({ event: options.registerEvent, uuid: options.pluginUUID }));
        lumawell.start();
    });
    deck.on('message', (data) => {
        let event;
        try {
            event = JSON.parse(data.toString());
        } catch (error) {
            console.error(`Stream Deck sent a message that is not JSON: ${error.message}`);
            return;
        }
        const handler = handlers[event && event.event];
        if (handler && (!event.action || event.action === ACTION))
            handler(event);
    });
    // Without the Stream Deck software there is nothing to do.
    deck.on('close', () => {
        lumawell.stop();
        process.exit(0);
    });
    deck.on('error', (error) => console.error(`Stream Deck connection failed: ${error.message}`));
}

main();
