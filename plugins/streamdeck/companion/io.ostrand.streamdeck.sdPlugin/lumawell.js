// The connection to Lumawell's Stream Deck plugin. It retries every few seconds while
// Lumawell is not running, and hands on each JSON message it receives.
'use strict';

const WebSocket = require('ws');

const RETRY_MS = 3000;

class LumawellLink {
    // handlers: onConnected(), onMessage(object), onDisconnected().
    constructor(url, handlers) {
        this.url = url;
        this.handlers = handlers;
        this.socket = null;
        this.retry = null;
        this.stopped = true;
    }

    start() {
        this.stopped = false;
        this.connect();
    }

    stop() {
        this.stopped = true;
        clearTimeout(this.retry);
        if (this.socket)
            this.socket.close(1000);
    }

    // Sends message when connected; returns whether it went out.
    send(message) {
        if (!this.socket || this.socket.readyState !== WebSocket.OPEN)
            return false;
        this.socket.send(JSON.stringify(message));
        return true;
    }

    connect() {
        const socket = new WebSocket(this.url);
        this.socket = socket;
        socket.on('open', () => this.handlers.onConnected());
        socket.on('message', (data, binary) => {
            if (binary)
                return;
            try {
                this.handlers.onMessage(JSON.parse(data.toString()));
            } catch (error) {
                console.error(`Lumawell sent a message that is not JSON: ${error.message}`);
            }
        });
        // An error is always followed by close, which schedules the retry.
        socket.on('error', () => {});
        socket.on('close', () => {
            if (this.socket !== socket)
                return;
            this.socket = null;
            this.handlers.onDisconnected();
            if (!this.stopped)
                this.retry = setTimeout(() => this.connect(), RETRY_MS);
        });
    }
}

module.exports = { LumawellLink };
