// The visible keys of the action. Each key carries a UUID of its own in its settings
// ("keyId"), made once when the key first appears, so Lumawell projects can keep naming it
// across restarts and profile changes. Highlighting switches every visible key to its second
// state and back.
'use strict';

const { randomUUID } = require('crypto');

class Keys {
    // toDeck(message) sends one message to the Stream Deck software.
    constructor(toDeck) {
        this.toDeck = toDeck;
        this.visible = new Map(); // context -> { id, title, settings }
        this.highlighted = false;
    }

    // A key appeared, or its settings arrived: keep it and make sure it has an id.
    appear(context, payload) {
        const key = this.ensure(context, payload);
        if (this.highlighted)
            this.setState(context, 1);
        return key;
    }

    disappear(context) {
        this.visible.delete(context);
    }

    // The key's title changed; returns what Lumawell is told.
    retitle(context, payload) {
        const key = this.ensure(context, payload);
        key.title = (payload && typeof payload.title === 'string') ? payload.title : '';
        return { key: key.id, title: key.title };
    }

    // A key went down; returns what Lumawell is told.
    press(context, payload) {
        const key = this.ensure(context, payload);
        return { key: key.id, title: key.title };
    }

    // The ids and titles of the visible keys that have a title.
    titles() {
        return [...this.visible.values()].filter((key) => key.title !== '')
            .map((key) => ({ key: key.id, title: key.title }));
    }

    highlight(on) {
        if (on === this.highlighted)
            return;
        this.highlighted = on;
        for (const context of this.visible.keys())
            this.setState(context, on ? 1 : 0);
    }

    ensure(context, payload) {
        const settings = (payload && typeof payload.settings === 'object' && payload.settings) || {};
        let key = this.visible.get(context);
        if (!key) {
            key = { id: '', title: '', settings: {} };
            this.visible.set(context, key);
        }
        key.settings = { ...settings };
        if (typeof settings.keyId === 'string' && settings.keyId !== '') {
            key.id = settings.keyId;
        } else if (key.id === '') {
            key.id = randomUUID();
        }
        if (settings.keyId !== key.id) {
            key.settings.keyId = key.id;
            this.toDeck({ event: 'setSettings', context, payload: key.settings });
        }
        return key;
    }

    setState(context, state) {
        this.toDeck({ event: 'setState', context, payload: { state } });
    }
}

module.exports = { Keys };
